// windows_host: one plugin DLL driven as a Windows FFGL host drives it, on a
// hidden window's WGL context: a 1.5 plugin as FFGL 1.5 hosts do, in a
// compatibility context; a 2.x plugin as FFGL 2 hosts do, in a 4.1 core
// forward-compatible context, so that anything the core profile removed fails.
//
//   windows_host PLUGIN.dll REFERENCE_DIR   the lifecycle, compared with the Linux build
//   windows_host PLUGIN.dll --start-up-box  instantiation on a driver the plugin refuses
//
// The lifecycle: the DLL's exports and imports; its information record and
// parameter table equal to what the Linux build answers (REFERENCE_DIR, written
// by write_windows_references); then every case of the reference at once, one
// instance each, frame by frame: the pixels equal to the Linux pictures, and
// after every frame OpenGL at its defaults with the host's framebuffer and
// viewport (for a 2.x plugin: the state the FFGL 2 SDK asserts). --start-up-box expects instantiation to fail with exactly one error
// box (run it where Mesa reports OpenGL 1.4). The plugin's MessageBoxA is
// caught, never shown. The last line says whether every check passed.
#include <GL/glew.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FFGL.h"
#include "FFGL2.h"
#include "core/GlContext.h"
#include "core/GlStateFaults.h"
#include "FramePicture.h"
#include "core/PeImage.h"

namespace {

int checks = 0, failures = 0;

void Check(bool ok, const std::string& what) {
  ++checks;
  if (!ok) {
    ++failures;
    printf("FAIL: %s\n", what.c_str());
  }
}

struct Box {
  HWND owner;
  std::string text, caption;
  UINT type;
};
std::vector<Box> boxes;

int WINAPI CatchMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  boxes.push_back({owner, text ? text : "", caption ? caption : "", type});
  return IDOK;
}

using PlugMain = FFMixed(FF_PLUGMAIN_CALL*)(FFUInt32, FFMixed, FFInstanceID);

// The host's side of a frame: the input texture and a framebuffer with depth.
struct HostTargets {
  GLuint input = 0, colour = 0, depth = 0, framebuffer = 0;
  FFGLTextureStruct inputInfo{kPictureWidth, kPictureHeight, kPictureWidth, kPictureHeight, 0};

  HostTargets() {
    for (GLuint* texture : {&input, &colour}) {
      glGenTextures(1, texture);
      glBindTexture(GL_TEXTURE_2D, *texture);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kPictureWidth, kPictureHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      const GLint filter = texture == &input ? GL_LINEAR : GL_NEAREST;
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    inputInfo.Handle = input;
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kPictureWidth, kPictureHeight);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  ~HostTargets() {
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &depth);
    glDeleteTextures(1, &colour);
    glDeleteTextures(1, &input);
  }
  void Upload(const std::vector<uint8_t>& rgba) {
    glBindTexture(GL_TEXTURE_2D, input);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kPictureWidth, kPictureHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  // Bound, with the viewport set, and cleared as the Linux host clears it.
  void Clear() {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, kPictureWidth, kPictureHeight);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  std::vector<uint8_t> Read() const {
    std::vector<uint8_t> rgba(4 * kPictureWidth * kPictureHeight);
    glReadPixels(0, 0, kPictureWidth, kPictureHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
  }
};

// What every frame of a 2.x plugin must leave.
void CheckFfgl2State(GLuint hostFramebuffer, const std::string& where) {
  for (const std::string& fault : Ffgl2StateFaults(hostFramebuffer, kPictureWidth, kPictureHeight))
    Check(false, where + ": " + fault);
}

// What every frame of a 1.5 plugin must leave: OpenGL at its defaults, with
// the host's framebuffer bound and its viewport.
void CheckDefaults(GLuint hostFramebuffer, const std::string& where) {
  auto integer = [](GLenum name) {
    GLint v = 0;
    glGetIntegerv(name, &v);
    return v;
  };
  struct Value {
    const char* name;
    GLenum pname;
    GLint expected;
  };
  const Value values[] = {
      {"matrix mode", GL_MATRIX_MODE, GL_MODELVIEW},
      {"active texture unit", GL_ACTIVE_TEXTURE, GL_TEXTURE0},
      {"program", GL_CURRENT_PROGRAM, 0},
      {"array buffer", GL_ARRAY_BUFFER_BINDING, 0},
      {"element array buffer", GL_ELEMENT_ARRAY_BUFFER_BINDING, 0},
      {"blend source", GL_BLEND_SRC_RGB, GL_ONE},
      {"blend destination", GL_BLEND_DST_RGB, GL_ZERO},
      {"blend source alpha", GL_BLEND_SRC_ALPHA, GL_ONE},
      {"blend destination alpha", GL_BLEND_DST_ALPHA, GL_ZERO},
      {"blend equation", GL_BLEND_EQUATION_RGB, GL_FUNC_ADD},
      {"blend equation alpha", GL_BLEND_EQUATION_ALPHA, GL_FUNC_ADD},
      {"perspective hint", GL_PERSPECTIVE_CORRECTION_HINT, GL_DONT_CARE},
      {"point smooth hint", GL_POINT_SMOOTH_HINT, GL_DONT_CARE},
      {"line smooth hint", GL_LINE_SMOOTH_HINT, GL_DONT_CARE},
      {"polygon smooth hint", GL_POLYGON_SMOOTH_HINT, GL_DONT_CARE},
      {"draw framebuffer", GL_DRAW_FRAMEBUFFER_BINDING, static_cast<GLint>(hostFramebuffer)},
      {"read framebuffer", GL_READ_FRAMEBUFFER_BINDING, static_cast<GLint>(hostFramebuffer)},
  };
  for (const Value& v : values) Check(integer(v.pname) == v.expected, where + ": " + v.name);
  const struct {
    const char* name;
    GLenum cap;
  } disabled[] = {{"blending", GL_BLEND},           {"depth test", GL_DEPTH_TEST},
                  {"culling", GL_CULL_FACE},        {"point smoothing", GL_POINT_SMOOTH},
                  {"line smoothing", GL_LINE_SMOOTH}, {"vertex array", GL_VERTEX_ARRAY},
                  {"texture coordinate array", GL_TEXTURE_COORD_ARRAY}, {"colour array", GL_COLOR_ARRAY}};
  for (const auto& d : disabled) Check(!glIsEnabled(d.cap), where + ": " + d.name + " off");
  for (GLenum unit : {GL_TEXTURE1, GL_TEXTURE0}) {
    glActiveTexture(unit);
    const std::string u = where + ": texture unit " + (unit == GL_TEXTURE0 ? "0" : "1");
    Check(!glIsEnabled(GL_TEXTURE_2D) && !glIsEnabled(GL_TEXTURE_3D), u + " enables no texture");
    Check(integer(GL_TEXTURE_BINDING_2D) == 0 && integer(GL_TEXTURE_BINDING_3D) == 0, u + " binds no texture");
  }
  for (GLenum matrix : {GL_PROJECTION_MATRIX, GL_MODELVIEW_MATRIX, GL_TEXTURE_MATRIX}) {
    float m[16];
    glGetFloatv(matrix, m);
    bool identity = true;
    for (int i = 0; i < 16; ++i) identity = identity && m[i] == (i % 5 == 0 ? 1.0f : 0.0f);
    Check(identity, where + ": identity matrix " + std::to_string(matrix));
  }
  float size[2] = {};
  glGetFloatv(GL_POINT_SIZE, &size[0]);
  glGetFloatv(GL_LINE_WIDTH, &size[1]);
  Check(size[0] == 1.0f && size[1] == 1.0f, where + ": point size and line width 1");
  GLint polygon[2] = {};
  glGetIntegerv(GL_POLYGON_MODE, polygon);
  Check(polygon[0] == GL_FILL && polygon[1] == GL_FILL, where + ": polygons filled");
  for (GLuint attribute = 0; attribute < 4; ++attribute) {
    GLint enabled = 1;
    glGetVertexAttribiv(attribute, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    Check(enabled == 0, where + ": attribute array " + std::to_string(attribute) + " off");
  }
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  Check(viewport[0] == 0 && viewport[1] == 0 && viewport[2] == kPictureWidth && viewport[3] == kPictureHeight,
        where + ": the host's viewport");
  Check(glGetError() == GL_NO_ERROR, where + ": no OpenGL error");
}

// The reference of one plugin, as write_windows_references wrote it.
struct Reference {
  struct Parameter {
    FFUInt32 index, type, defaultBits, readBackBits;
    std::string name;
  };
  struct Frame {
    std::string file;
    std::vector<std::pair<FFUInt32, FFUInt32>> settings;  // index, value bits
  };
  struct Case {
    std::string label;
    std::vector<Frame> frames;
  };
  FFUInt32 apiMajor = 0, apiMinor = 0, type = 0, versionMajor = 0, versionMinor = 0;
  std::string id, name, description, about;
  std::vector<Parameter> parameters;
  std::vector<Case> cases;
};

std::string Rest(std::istringstream& in) {
  std::string rest;
  std::getline(in >> std::ws, rest);
  return rest;
}

bool ReadReference(const std::string& path, Reference& r) {
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) {
    std::istringstream in(line);
    std::string key;
    in >> key;
    if (key == "info") {
      in >> r.apiMajor >> r.apiMinor >> r.id >> r.type >> r.versionMajor >> r.versionMinor;
      r.name = Rest(in);
    } else if (key == "description") {
      r.description = Rest(in);
    } else if (key == "about") {
      r.about = Rest(in);
    } else if (key == "parameter") {
      Reference::Parameter p;
      in >> p.index >> p.type >> p.defaultBits >> p.readBackBits;
      in.get();  // the one space before the name, which may itself hold spaces
      std::getline(in, p.name);
      r.parameters.push_back(p);
    } else if (key == "case") {
      r.cases.push_back({Rest(in), {}});
    } else if (key == "frame" && !r.cases.empty()) {
      Reference::Frame f;
      int k;
      size_t count;
      in >> k >> f.file >> count;
      f.settings.resize(count);
      for (auto& s : f.settings) in >> s.first >> s.second;
      r.cases.back().frames.push_back(f);
    }
  }
  return !r.cases.empty();
}

std::vector<uint8_t> ReadPicture(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

class Plugin {
 public:
  explicit Plugin(const std::string& path) : module(LoadLibraryA(path.c_str())) {
    if (module) main = reinterpret_cast<PlugMain>(reinterpret_cast<void*>(GetProcAddress(module, "plugMain")));
    const auto* info = main ? static_cast<const PluginInfoStruct*>(Call(FF_GETINFO, 0).PointerValue) : nullptr;
    if (info) apiMajor = info->APIMajorVersion;
  }
  ~Plugin() {
    if (module) FreeLibrary(module);
  }
  FFMixed Call(FFUInt32 code, FFMixed input, FFInstanceID instance = nullptr) const {
    return main(code, input, instance);
  }
  FFMixed Call(FFUInt32 code, FFUInt32 value, FFInstanceID instance = nullptr) const {
    return Call(code, MixedValue(value), instance);
  }
  // A 2.x instance is told of its host and the sample rate, as FFGL 2 hosts do.
  FFInstanceID Instantiate() const {
    FFGLViewportStruct viewport{0, 0, kPictureWidth, kPictureHeight};
    FFMixed id = Call(FF_INSTANTIATEGL, MixedPointer(&viewport));
    if (id.UIntValue == FF_FAIL) return nullptr;
    if (Ffgl2()) {
      SetHostinfoStruct host{"windows_host", "1.0"};
      Check(Call(FF_SET_HOSTINFO, MixedPointer(&host), id.PointerValue).UIntValue == FF_SUCCESS, "host information");
      Check(Call(FF_SET_SAMPLERATE, 48000, id.PointerValue).UIntValue == FF_SUCCESS, "sample rate");
    }
    return id.PointerValue;
  }
  // A 2.x plugin's frame begins with the beat and the time, as the Linux host
  // sends them; it takes both, as FFGL 2 SDK plugins do.
  FFResult Process(ProcessOpenGLStruct& process, FFInstanceID instance, int frame) const {
    if (Ffgl2()) {
      double seconds = frame / 30.0;
      SetBeatinfoStruct beat{120.0f, static_cast<float>(seconds * 0.5 - static_cast<int>(seconds * 0.5))};
      Check(Call(FF_SET_BEATINFO, MixedPointer(&beat), instance).UIntValue == FF_SUCCESS, "FF_SET_BEATINFO taken");
      Check(Call(FF_SETTIME, MixedPointer(&seconds), instance).UIntValue == FF_SUCCESS, "FF_SETTIME taken");
    }
    return Call(FF_PROCESSOPENGL, MixedPointer(&process), instance).UIntValue;
  }
  bool Ffgl2() const { return apiMajor == 2; }
  HMODULE module;
  PlugMain main = nullptr;
  FFUInt32 apiMajor = 0;
};

void CheckInterface(const Plugin& plugin) {
  const std::vector<std::string> exports = ExportedNames(plugin.module);
  Check(exports == std::vector<std::string>{"plugMain"}, "plugMain is the only export");
  for (const std::string& dll : ImportedDlls(plugin.module)) {
    std::string upper = dll;
    for (char& c : upper) c = static_cast<char>(toupper(c));
    Check(upper == "KERNEL32.DLL" || upper == "MSVCRT.DLL" || upper == "OPENGL32.DLL" || upper == "USER32.DLL",
          "imports only system DLLs, not " + dll);
  }
  Check(plugin.main != nullptr, "GetProcAddress finds plugMain");
}

void CheckRecord(const Plugin& plugin, const Reference& r) {
  const auto* info = static_cast<const PluginInfoStruct*>(plugin.Call(FF_GETINFO, 0).PointerValue);
  Check(info != nullptr, "information record");
  if (!info) return;
  Check(info->APIMajorVersion == r.apiMajor && info->APIMinorVersion == r.apiMinor, "API version");
  Check(std::string(reinterpret_cast<const char*>(info->PluginUniqueID), 4) == r.id, "unique ID " + r.id);
  Check(std::string(reinterpret_cast<const char*>(info->PluginName), strnlen(reinterpret_cast<const char*>(info->PluginName), 16)) == r.name,
        "name " + r.name);
  Check(info->PluginType == r.type, "plugin type");
  const auto* more = static_cast<const PluginExtendedInfoStruct*>(plugin.Call(FF_GETEXTENDEDINFO, 0).PointerValue);
  Check(more && more->PluginMajorVersion == r.versionMajor && more->PluginMinorVersion == r.versionMinor &&
            more->Description && more->Description == r.description && more->About && more->About == r.about,
        "extended information");
  Check(plugin.Call(FF_GETNUMPARAMETERS, 0).UIntValue == r.parameters.size(), "number of parameters");
  for (const Reference::Parameter& p : r.parameters) {
    const auto* name = static_cast<const char*>(plugin.Call(FF_GETPARAMETERNAME, p.index).PointerValue);
    Check(name && std::string(name, strnlen(name, 16)) == p.name, "parameter " + std::to_string(p.index) + " name " + p.name);
    Check(plugin.Call(FF_GETPARAMETERTYPE, p.index).UIntValue == p.type, "parameter " + p.name + " type");
    Check(plugin.Call(FF_GETPARAMETERDEFAULT, p.index).UIntValue == p.defaultBits, "parameter " + p.name + " default");
  }
  // A first instance, as the Linux side made one: every parameter reads back
  // as there (a count reads back as the count it stores).
  FFInstanceID first = plugin.Instantiate();
  Check(first != nullptr, "a first instance");
  if (!first) return;
  for (const Reference::Parameter& p : r.parameters)
    Check(plugin.Call(FF_GETPARAMETER, p.index, first).UIntValue == p.readBackBits, p.name + " reads back its default");
  Check(plugin.Call(FF_DEINSTANTIATEGL, 0, first).UIntValue == FF_SUCCESS, "the first instance releases");
}

// Every case at once, one instance each, interleaved frame by frame in the
// order the Linux side drew them.
void CheckFrames(const Plugin& plugin, const Reference& r, const std::string& folder) {
  HostTargets host;
  std::vector<FFInstanceID> instances;
  for (const Reference::Case& c : r.cases) {
    instances.push_back(plugin.Instantiate());
    Check(instances.back() != nullptr, c.label + ": instantiates");
  }
  if (std::count(instances.begin(), instances.end(), nullptr) != 0) return;
  std::vector<int> largest(r.cases.size(), 0);
  std::vector<uint8_t> input(4 * kPictureWidth * kPictureHeight);
  for (int k = 0; k < kPictureFrames; ++k) {
    FramePicture(k, input.data());
    host.Upload(input);
    for (size_t c = 0; c < r.cases.size(); ++c) {
      const Reference::Frame& frame = r.cases[c].frames.at(k);
      const std::string where = r.cases[c].label + " frame " + std::to_string(k);
      for (const auto& [index, bits] : frame.settings) {
        SetParameterStruct set{index, MixedValue(bits)};
        Check(plugin.Call(FF_SETPARAMETER, MixedPointer(&set), instances[c]).UIntValue == FF_SUCCESS, where + ": set");
      }
      host.Clear();
      FFGLTextureStruct* inputs[] = {&host.inputInfo};
      ProcessOpenGLStruct process{1, inputs, host.framebuffer};
      Check(plugin.Process(process, instances[c], k) == FF_SUCCESS, where + ": draws");
      if (plugin.Ffgl2())
        CheckFfgl2State(host.framebuffer, where);
      else
        CheckDefaults(host.framebuffer, where);
      const std::vector<uint8_t> drawn = host.Read(), expected = ReadPicture(folder + "/" + frame.file);
      Check(drawn.size() == expected.size(), where + ": reference picture " + frame.file);
      for (size_t i = 0; i < std::min(drawn.size(), expected.size()); ++i)
        largest[c] = std::max(largest[c], std::abs(drawn[i] - expected[i]));
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  for (size_t c = 0; c < r.cases.size(); ++c) {
    printf("%s: %d frames, largest channel difference from Linux %d\n", r.cases[c].label.c_str(), kPictureFrames,
           largest[c]);
    Check(largest[c] == 0, r.cases[c].label + ": the pictures equal the Linux build's");
  }
  for (FFInstanceID id : instances) Check(plugin.Call(FF_DEINSTANTIATEGL, 0, id).UIntValue == FF_SUCCESS, "releases");
}

void CheckStartUpBox(const Plugin& plugin) {
  FFInstanceID id = plugin.Instantiate();
  Check(id == nullptr, "instantiation fails");
  if (id) plugin.Call(FF_DEINSTANTIATEGL, 0, id);
  Check(boxes.size() == 1, "one error box, not " + std::to_string(boxes.size()));
  for (const Box& box : boxes) {
    printf("error box: text \"%s\", caption \"%s\", type 0x%x\n", box.text.c_str(), box.caption.c_str(), box.type);
    Check(box.owner == nullptr, "the box has no owner");
    Check(box.text == "GL_ARB_vertex_buffer_object Extensions not support.", "the box's text");
    Check(box.caption == "Error", "the box's caption");
    Check(box.type == (MB_OK | MB_ICONERROR), "the error icon and one OK button");
  }
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  if (argc != 3) {
    printf("usage: windows_host PLUGIN.dll REFERENCE_DIR | --start-up-box\n");
    return 2;
  }
  const std::string path = argv[1], mode = argv[2];
  const std::string name = path.substr(path.find_last_of("/\\") + 1);
  {
    Plugin plugin(path);
    Check(plugin.module != nullptr, "LoadLibrary " + path);
    if (plugin.module) {
      CheckInterface(plugin);
      // Caught before any call, so that no box can block the run.
      Check(RedirectImport(plugin.module, "USER32.dll", "MessageBoxA", reinterpret_cast<void*>(CatchMessageBox)),
            "the plugin's MessageBoxA import is caught");
    }
    std::unique_ptr<GlContext> context;  // a hidden window's WGL context
    try {
      context = std::make_unique<GlContext>(plugin.Ffgl2() ? GlProfile::kCore41 : GlProfile::kCompatibility);
    } catch (const std::exception& e) {
      printf("%s\n", e.what());
    }
    Check(context != nullptr, plugin.Ffgl2() ? "a 4.1 core forward-compatible WGL context" : "a WGL context");
    if (plugin.main && context && failures == 0) {
      printf("%s on %s\n", name.c_str(), glGetString(GL_VERSION));
      if (plugin.Ffgl2()) {
        Check(plugin.Call(FF_INITIALISE, 0).UIntValue == FF_FAIL, "a 2.x plugin refuses FF_INITIALISE");
        Check(plugin.Call(FF_INITIALISE_V2, 0).UIntValue == FF_SUCCESS, "FF_INITIALISE_V2");
      } else {
        Check(plugin.Call(FF_INITIALISE, 0).UIntValue == FF_SUCCESS, "FF_INITIALISE");
      }
      if (mode == "--start-up-box") {
        CheckStartUpBox(plugin);
      } else {
        Reference reference;
        const std::string stem = name.substr(0, name.rfind('.'));
        Check(ReadReference(mode + "/" + stem + ".txt", reference), "the Linux reference " + stem + ".txt");
        CheckRecord(plugin, reference);
        CheckFrames(plugin, reference, mode);
        Check(boxes.empty(), "no error box");
      }
      Check(plugin.Call(FF_DEINITIALISE, 0).UIntValue == FF_SUCCESS, "FF_DEINITIALISE");
    }
  }
  if (failures)
    printf("windows_host: %s: %d of %d checks FAILED\n", name.c_str(), failures, checks);
  else
    printf("windows_host: %s: all %d checks passed\n", name.c_str(), checks);
  // The plugin is unloaded and the context gone by now. Ending here skips the
  // process teardown of Wine's OpenGL, which under load was seen to kill the
  // process after every check had passed.
  fflush(stdout);
  TerminateProcess(GetCurrentProcess(), failures ? 1 : 0);
  return failures ? 1 : 0;
}
