/*
 * Supplies the GL tests with contexts, plugin instances and shared expectations. PluginFrames
 * fills an input with one colour, has the plugin draw it into a cleared target and reads the
 * pixels back; FrameColour and FrameNumber let a test tell from those pixels which frame it sees.
 * The remaining helpers compare what a plugin declares, exports or leaves in GL state with what is
 * expected.
 */
#include "GlTest.h"

#include "core/Exports.h"
#include "core/GlStateFaults.h"

#include <cstdio>
#include <fstream>
#include <memory>

GlContext& SharedContext() {
  // Created on the first call, so a test binary that never asks for this context does not pay for
  // it.
  static std::unique_ptr<GlContext> context = std::make_unique<GlContext>();
  return *context;
}

GlContext& SharedCoreContext() {
  static std::unique_ptr<GlContext> context = std::make_unique<GlContext>(GlProfile::kCore41);
  return *context;
}

ProbeResult InstantiateInChild(const std::string& environment, const std::string& pluginPath) {
  // The assignments go in front of the command, so the shell sets them for the child alone; 2>&1
  // brings its error output into the same pipe.
  const std::string command = environment + " " INSTANTIATE_PROBE " '" + pluginPath + "' 2>&1";
  // The status stays -1 when the pipe cannot be opened or the shell does not exit normally.
  ProbeResult result{-1, "", ""};
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe)) result.output += buffer;
  const int status = pclose(pipe);
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  size_t start = 0;
  // Keeps whole lines with their newline; 7 is the length of "Error: ", and a last line without a
  // newline is not examined.
  for (size_t end; (end = result.output.find('\n', start)) != std::string::npos; start = end + 1)
    if (result.output.compare(start, 7, "Error: ") == 0) result.errorLines += result.output.substr(start, end + 1 - start);
  return result;
}

std::string PluginPath(const std::string& name) {
  const std::string test = std::string(STARGARDEN_TEST_PLUGIN_DIR) + "/" + name + ".so";
  // The test folder wins when both hold the name; the fallback path is returned without checking
  // that it exists.
  return std::ifstream(test).good() ? test : std::string(STARGARDEN_PLUGIN_DIR) + "/" + name + ".so";
}

void PluginFrames::SetUp() {
  input = std::make_unique<InputTexture>(width, height);
  target = std::make_unique<RenderTarget>(width, height);
  effect = std::make_unique<Instance>(plugin, width, height);
}

void PluginFrames::TearDown() {
  // Released in the reverse order of SetUp, the plugin instance before the textures and target it
  // worked with.
  effect.reset();
  target.reset();
  input.reset();
}

std::vector<Rgba> PluginFrames::Frame(Rgba colour) {
  input->Fill(colour);
  target->Clear();
  // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns
  // a value; the pixels are read even after a failure.
  EXPECT_EQ(effect->Process({input->Struct()}, target->Framebuffer()), FF_SUCCESS);
  return target->Read();
}

std::vector<std::string> ExportedFunctions(const std::string& path) {
  const std::optional<LibraryFile> file = ReadLibraryFile(path);
  // The placeholder entry makes an unreadable file differ from a library that exports nothing.
  return file ? file->exports : std::vector<std::string>{"(not a library)"};
}

Rgba FrameColour(int k) {
  // For k = 37 red is 5 << 3 | 4 = 44 and green is 1 << 3 | 4 = 12. Ten bits are kept, so frame
  // 1024 looks like frame 0.
  auto channel = [](int bits) { return static_cast<uint8_t>((bits & 31) << 3 | 4); };
  return {channel(k), channel(k >> 5), 252, 255};
}

int FrameNumber(Rgba pixel) {
  if (pixel.b < 128) return -1;
  // Undoes FrameColour: 44 >> 3 = 5 and 12 >> 3 = 1 give 5 | 1 << 5 = 37; the shifts drop the
  // centring 4.
  return (pixel.r >> 3) | (pixel.g >> 3) << 5;
}

void ExpectPackInformation(const Plugin& plugin) {
  PluginInformation info = plugin.Information();
  EXPECT_EQ(info.type, FF_EFFECT);
  EXPECT_EQ(info.apiMajor, 1u);
  EXPECT_EQ(info.apiMinor, 0u);
  EXPECT_EQ(info.pluginMajor, 1u);
  EXPECT_EQ(info.pluginMinor, 0u);
  EXPECT_EQ(info.description, "QZ StarGarden version 1.2");
  EXPECT_FALSE(info.about.empty());
  EXPECT_EQ(plugin.Capability(FF_CAP_MINIMUMINPUTFRAMES), 1u);
  EXPECT_EQ(plugin.Capability(FF_CAP_MAXIMUMINPUTFRAMES), 1u);
}

void ExpectParameterTable(const Plugin& plugin, const std::vector<ExpectedParameter>& rows) {
  const std::vector<ParameterInfo>& table = plugin.Parameters();
  // Fatal, because the loop indexes both lists by the same i.
  ASSERT_EQ(table.size(), rows.size());
  for (FFUInt32 i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(table[i].index, i);
    EXPECT_EQ(table[i].name, rows[i].name);
    EXPECT_EQ(table[i].type, rows[i].type);
    EXPECT_EQ(table[i].defaultValue, rows[i].defaultValue);
  }
  // One past the last row must have no name, which shows that the plugin's own table ends there
  // too.
  EXPECT_EQ(plugin.Call(FF_GETPARAMETERNAME, static_cast<FFUInt32>(rows.size())).PointerValue, nullptr);
}

void ExpectSetReadBackAndDisplay(const Plugin& plugin, Instance& instance, const ParameterCase& parameter) {
  SCOPED_TRACE(testing::Message() << parameter.name << " " << parameter.value);
  const FFUInt32 index = plugin.ParameterIndex(parameter.name);
  // Fatal, since after a refused set the values read back would say nothing about this case.
  ASSERT_EQ(instance.Set(index, parameter.value), FF_SUCCESS);
  EXPECT_EQ(instance.Get(index), parameter.readBack);
  EXPECT_EQ(instance.Display(index), parameter.display);
}

GlState ReadGlState() {
  auto integer = [](GLenum name) {
    GLint v = 0;
    glGetIntegerv(name, &v);
    return static_cast<int>(v);
  };
  GlState s{};
  s.program = integer(GL_CURRENT_PROGRAM);
  s.texture3D = integer(GL_TEXTURE_BINDING_3D);
  // Both texture bindings are those of the unit active at the call, not of every unit.
  s.texture2D = integer(GL_TEXTURE_BINDING_2D);
  s.activeUnit = integer(GL_ACTIVE_TEXTURE);
  s.arrayBuffer = integer(GL_ARRAY_BUFFER_BINDING);
  s.framebuffer = integer(GL_FRAMEBUFFER_BINDING_EXT);
  s.matrixMode = integer(GL_MATRIX_MODE);
  s.texture3DEnabled = glIsEnabled(GL_TEXTURE_3D);
  s.texture2DEnabled = glIsEnabled(GL_TEXTURE_2D);
  s.depthTest = glIsEnabled(GL_DEPTH_TEST);
  s.blend = glIsEnabled(GL_BLEND);
  s.cullFace = glIsEnabled(GL_CULL_FACE);
  s.vertexArray = glIsEnabled(GL_VERTEX_ARRAY);
  s.texCoordArray = glIsEnabled(GL_TEXTURE_COORD_ARRAY);
  s.colorArray = glIsEnabled(GL_COLOR_ARRAY);
  GLint attrib = 0;
  glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &attrib);
  s.attribArray1 = attrib != 0;
  glGetIntegerv(GL_VIEWPORT, s.viewport);
  return s;
}

void ExpectDefaultGlState(GLuint hostFramebuffer, const int viewport[4]) {
  for (const std::string& fault : Ffgl1StateFaults(hostFramebuffer, viewport)) ADD_FAILURE() << fault;
}
