#include "GlTest.h"

#include <memory>

GlContext& SharedContext() {
  static std::unique_ptr<GlContext> context = std::make_unique<GlContext>();
  return *context;
}

std::string PluginPath(const std::string& name) { return std::string(STARGARDEN_PLUGIN_DIR) + "/" + name + ".so"; }

Rgba FrameColour(int k) {
  auto channel = [](int bits) { return static_cast<uint8_t>((bits & 31) << 3 | 4); };
  return {channel(k), channel(k >> 5), 252, 255};
}

int FrameNumber(Rgba pixel) {
  if (pixel.b < 128) return -1;
  return (pixel.r >> 3) | (pixel.g >> 3) << 5;
}

void ExpectPackInformation(const Plugin& plugin, const std::string& id, const std::string& name) {
  PluginInformation info = plugin.Information();
  EXPECT_EQ(info.id, id);
  EXPECT_EQ(info.name, name);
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

void ExpectParameterTable(const Plugin& plugin, const std::vector<ParameterRow>& rows) {
  const std::vector<ParameterInfo>& table = plugin.Parameters();
  ASSERT_EQ(table.size(), rows.size());
  for (FFUInt32 i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(table[i].index, i);
    EXPECT_EQ(table[i].name, rows[i].name);
    EXPECT_EQ(table[i].type, rows[i].type);
    EXPECT_EQ(table[i].defaultValue, rows[i].defaultValue);
  }
  EXPECT_EQ(plugin.Call(FF_GETPARAMETERNAME, static_cast<FFUInt32>(rows.size())).PointerValue, nullptr);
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
