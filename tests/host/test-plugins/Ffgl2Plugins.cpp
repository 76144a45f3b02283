// FFGL 2.x plugins the host's tests draw through, written on plugMain as a
// 2.1 plugin answers it (API 2.1, FF_INITIALISE_V2, FF_INITIALISE refused,
// capability 4 answered 0, texts copied out without a nul), drawing with
// GLSL 410 core and a vertex array only. One source, one plugin per KIND:
//   QZ2PassThrough (KIND 0)  the input as it is, sampled at the pixel centres.
//   QZ2BeatSource  (KIND 1)  a source: red the tempo, green the bar phase, blue
//                            the time's fraction of a second; it fails a frame
//                            unless told the host ("stargarden", a version)
//                            and the sample rate 48000 before its first.
//   QZ2SplitMixer  (KIND 2)  a mixer (type 2) without parameters: input 1 in
//                            the left half, input 2 in the right.
//   QZ2Values      (KIND 3)  six strips show what it received: the ranged
//                            Amount (-100..155) as Amount + 100 in red, the
//                            option Shape's value, the integer Count × 10, the
//                            text Label's length and first letter, the event
//                            Flash (red while pressed, green 10 × presses) and
//                            the colour group Tint; Secret is hidden, Amount
//                            shown as "Amount (units)".
//   QZ2CoreCheck   (KIND 4)  green if the context offers OpenGL 4.1 core
//                            (version, glProgramUniform), red if not; it
//                            refuses to instantiate without a 4.1 shader.
//   QZ2Viewport    (KIND 5)  the viewport it was last told of, by
//                            instantiation or FF_RESIZE: red the width, green
//                            the height (each modulo 256), blue 10 × the
//                            resizes this instance has taken.
//   QZ2Dynamic     (KIND 6)  dynamic parameters: each press of the event Next
//                            sets Level to 0.75, renames it "Level 2", gives
//                            the option Mode a third element and shows the
//                            hidden Extra, and tells the host by parameter
//                            events. Red Level, green 10 × Mode's elements,
//                            blue 10 × Mode's value.
//   QZ2Logger      (KIND 7)  a pass-through exporting SetLogCallback, as SDK-built
//                            plugins do: it logs "Created pass-through at WxH"
//                            when instantiated and "Released pass-through" when
//                            deinstantiated.
#include <GL/glew.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "FFGL2.h"

namespace {

#if KIND == 0
constexpr char kId[5] = "QZ2P", kName[17] = "QZ2PassThrough";
#elif KIND == 1
constexpr char kId[5] = "QZ2B", kName[17] = "QZ2BeatSource";
#elif KIND == 2
constexpr char kId[5] = "QZ2M", kName[17] = "QZ2SplitMixer";
#elif KIND == 3
constexpr char kId[5] = "QZ2V", kName[17] = "QZ2Values";
#elif KIND == 4
constexpr char kId[5] = "QZ2C", kName[17] = "QZ2CoreCheck";
#elif KIND == 5
constexpr char kId[5] = "QZ2S", kName[17] = "QZ2Viewport";
#elif KIND == 6
constexpr char kId[5] = "QZ2D", kName[17] = "QZ2Dynamic";
#else
constexpr char kId[5] = "QZ2L", kName[17] = "QZ2Logger";
#endif
constexpr FFUInt32 kInputs = KIND == 1 || KIND == 5 || KIND == 6 ? 0 : KIND == 2 ? 2 : 1;

struct Parameter {
  const char* name;
  FFUInt32 type;
  float min, max, initial;
  const char* group;
  bool visible;
};
#if KIND == 3
enum { kAmount, kShape, kCount, kLabel, kFlash, kTintRed, kTintGreen, kTintBlue, kSecret, kParameterCount };
const Parameter kParameters[kParameterCount] = {
    {"Amount", FF_TYPE_STANDARD, -100, 155, 0, "", true},  {"Shape", FF_TYPE_OPTION, 0, 2, 10, "", true},
    {"Count", FF_TYPE_INTEGER, 0, 20, 1, "", true},        {"Label", FF_TYPE_TEXT, 0, 1, 0, "", true},
    {"Flash", FF_TYPE_EVENT, 0, 1, 0, "", true},           {"Tint red", FF_TYPE_RED, 0, 1, 1, "Tint", true},
    {"Tint green", FF_TYPE_GREEN, 0, 1, 1, "Tint", true},  {"Tint blue", FF_TYPE_BLUE, 0, 1, 1, "Tint", true},
    {"Secret", FF_TYPE_STANDARD, 0, 1, 0.5f, "", false},
};
// The option parameter, its elements and how many it starts with.
constexpr FFUInt32 kOption = kShape, kStartOptions = 3;
const char* const kOptions[] = {"Circle", "Square", "Star"};
const float kOptionValues[] = {10, 20, 30};
#elif KIND == 6
enum { kLevel, kMode, kExtra, kNext, kParameterCount };
const Parameter kParameters[kParameterCount] = {
    {"Level", FF_TYPE_STANDARD, 0, 1, 0.5f, "", true},
    {"Mode", FF_TYPE_OPTION, 0, 2, 0, "", true},
    {"Extra", FF_TYPE_STANDARD, 0, 1, 0, "", false},
    {"Next", FF_TYPE_EVENT, 0, 1, 0, "", true},
};
constexpr FFUInt32 kOption = kMode, kStartOptions = 2;
const char* const kOptions[] = {"One", "Two", "Three"};
const float kOptionValues[] = {0, 1, 2};
#else
constexpr FFUInt32 kParameterCount = 0, kOption = 0, kStartOptions = 0;
const Parameter* const kParameters = nullptr;
const char* const kOptions[] = {""};
const float kOptionValues[] = {0};
#endif

// What may change of the parameters while an instance runs; the plugin's
// global answers are those an instance starts with.
struct Changing {
  Changing() {
    for (FFUInt32 i = 0; i < kParameterCount; ++i) {
      visible[i] = kParameters[i].visible;
      names[i] = std::string(kParameters[i].name) == "Amount" ? "Amount (units)" : kParameters[i].name;
    }
  }
  FFUInt32 options = kStartOptions;
  bool visible[kParameterCount + 1] = {};
  std::string names[kParameterCount + 1];
};
const Changing kStart;

PluginInfoStruct info = [] {
  PluginInfoStruct i{};
  i.APIMajorVersion = 2;
  i.APIMinorVersion = 1;
  std::memcpy(i.PluginUniqueID, kId, 4);
  std::strncpy(reinterpret_cast<char*>(i.PluginName), kName, 16);
  i.PluginType = kInputs == 0 ? FF_SOURCE : kInputs == 2 ? FF_MIXER : FF_EFFECT;
  return i;
}();
char description[] = "FFGL 2.1 test plugin", about[] = "Test plugin of the stargarden host";
PluginExtendedInfoStruct extended{1, 0, description, about, 0, nullptr};
bool initialised = false;
void (*logLine)(const char*) = nullptr;  // the host's, given by SetLogCallback

void Log(const std::string& line) {
  if (logLine) logLine(line.c_str());
}

float AsFloat(FFUInt32 bits) {
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}
FFUInt32 Bits(float v) {
  FFUInt32 bits;
  std::memcpy(&bits, &v, 4);
  return bits;
}
FFMixed Answer(FFUInt32 value) { return MixedValue(value); }

// A 2.x plugin copies texts out without their terminating nul.
FFMixed CopyOut(const GetStringStruct* ask, const std::string& text) {
  if (!ask || !ask->address) return Answer(FF_FAIL);
  std::memcpy(ask->address, text.data(), std::min<size_t>(text.size(), ask->maxToWrite));
  return Answer(FF_SUCCESS);
}

const char* kVertex = R"(#version 410 core
out vec2 uv;
void main() {
  vec2 corner = vec2(float(gl_VertexID == 1) * 4.0 - 1.0, float(gl_VertexID == 2) * 4.0 - 1.0);
  uv = corner * 0.5 + 0.5;
  gl_Position = vec4(corner, 0.0, 1.0);
})";
const char* kFragment = R"(#version 410 core
in vec2 uv;
uniform sampler2D first, second;
uniform vec2 firstScale, secondScale;
uniform int mode;  // 0 copy, 1 split, 2 colour
uniform vec4 colour;
layout(location = 0) out vec4 result;
void main() {
  if (mode == 2) result = colour;
  else if (mode == 1 && uv.x >= 0.5) result = texture(second, uv * secondScale);
  else result = texture(first, uv * firstScale);
})";

class Instance {
 public:
  explicit Instance(const FFGLViewportStruct& viewport) : viewport(viewport), changing(kStart) {
    for (FFUInt32 i = 0; i < kParameterCount; ++i) values[i] = kParameters[i].initial;
  }
  bool Start() {
    if (glewInit() != GLEW_OK && !glGenVertexArrays) return false;
    program = glCreateProgram();
    for (auto [type, source] : {std::pair{GL_VERTEX_SHADER, kVertex}, std::pair{GL_FRAGMENT_SHADER, kFragment}}) {
      GLuint shader = glCreateShader(type);
      glShaderSource(shader, 1, &source, nullptr);
      glCompileShader(shader);
      GLint ok = 0;
      glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
      glAttachShader(program, shader);
      glDeleteShader(shader);
      if (!ok) return false;
    }
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    glGenVertexArrays(1, &vertexArray);
    return linked;
  }
  ~Instance() {
    glDeleteProgram(program);
    glDeleteVertexArrays(1, &vertexArray);
  }

  FFResult Set(const SetParameterStruct* p) {
    if (!p || p->ParameterNumber >= kParameterCount) return FF_FAIL;
#if KIND == 3
    if (p->ParameterNumber == kLabel) {
      label = p->NewParameterValue.PointerValue ? static_cast<const char*>(p->NewParameterValue.PointerValue) : "";
      return FF_SUCCESS;
    }
    const float value = AsFloat(p->NewParameterValue.UIntValue);
    if (p->ParameterNumber == kFlash && value > 0.5f && values[kFlash] <= 0.5f) ++presses;
#elif KIND == 6
    const float value = AsFloat(p->NewParameterValue.UIntValue);
    if (p->ParameterNumber == kNext && value > 0.5f && values[kNext] <= 0.5f) {
      values[kLevel] = 0.75f;
      changing.names[kLevel] = "Level 2";
      changing.options = 3;
      changing.visible[kExtra] = true;
      events = {{kLevel, FF_EVENT_FLAG_VALUE | FF_EVENT_FLAG_DISPLAY_NAME},
                {kMode, FF_EVENT_FLAG_ELEMENTS},
                {kExtra, FF_EVENT_FLAG_VISIBILITY}};
    }
#else
    const float value = AsFloat(p->NewParameterValue.UIntValue);
#endif
    values[p->ParameterNumber] = value;
    return FF_SUCCESS;
  }
  FFUInt32 Get(FFUInt32 index) const { return index < kParameterCount ? Bits(values[index]) : FF_FAIL; }

  FFResult Draw(const ProcessOpenGLStruct* frame) {
    if (!frame || frame->numInputTextures < kInputs) return FF_FAIL;
    glUseProgram(program);
    glBindVertexArray(vertexArray);
    for (FFUInt32 i = 0; i < kInputs; ++i) {
      const FFGLTextureStruct& t = *frame->inputTextures[i];
      glActiveTexture(GL_TEXTURE0 + i);
      glBindTexture(GL_TEXTURE_2D, t.Handle);
      const char* names[] = {"first", "second"};
      const char* scales[] = {"firstScale", "secondScale"};
      glUniform1i(glGetUniformLocation(program, names[i]), static_cast<GLint>(i));
      glUniform2f(glGetUniformLocation(program, scales[i]), static_cast<float>(t.Width) / t.HardwareWidth,
                  static_cast<float>(t.Height) / t.HardwareHeight);
    }
    const FFResult result = DrawKind();
    for (FFUInt32 i = kInputs; i-- > 0;) {
      glActiveTexture(GL_TEXTURE0 + i);
      glBindTexture(GL_TEXTURE_2D, 0);
    }
    glBindVertexArray(0);
    glUseProgram(0);
    return result;
  }

  void Beat(const SetBeatinfoStruct* b) { if (b) beat = *b; }
  void Time(const double* t) { if (t) seconds = *t; }
  void Host(const SetHostinfoStruct* h) {
    toldHost = h && h->name && std::string(h->name) == "stargarden" && h->version && *h->version;
  }
  void SampleRate(FFUInt32 rate) { sampleRate = rate; }
  FFResult Resize(const FFGLViewportStruct* v) {
    if (!v) return FF_FAIL;
    viewport = *v;
    ++resizes;
    return FF_SUCCESS;
  }
  FFMixed DisplayName(const GetStringStruct* ask) const {
    if (!ask || ask->parameterNumber >= kParameterCount) return Answer(FF_FAIL);
    return CopyOut(ask, changing.names[ask->parameterNumber]);
  }
  const Changing& Current() const { return changing; }
  // The events since the host last asked, as many as there is room for.
  FFResult TakeEvents(GetParamEventsStruct* ask) {
    if (!ask || (!ask->events && ask->numEvents)) return FF_FAIL;
    const FFUInt32 count = std::min<FFUInt32>(ask->numEvents, static_cast<FFUInt32>(events.size()));
    std::copy(events.begin(), events.begin() + count, ask->events);
    events.erase(events.begin(), events.begin() + count);
    ask->numEvents = count;
    return FF_SUCCESS;
  }

 private:
  void Fill(float r, float g, float b, float a = 1) {
    glUniform1i(glGetUniformLocation(program, "mode"), 2);
    glUniform4f(glGetUniformLocation(program, "colour"), r, g, b, a);
    glDrawArrays(GL_TRIANGLES, 0, 3);
  }

  FFResult DrawKind() {
#if KIND == 0 || KIND == 2 || KIND == 7
    glUniform1i(glGetUniformLocation(program, "mode"), KIND == 2 ? 1 : 0);
    glDrawArrays(GL_TRIANGLES, 0, 3);
#elif KIND == 1
    if (!toldHost || sampleRate != 48000) return FF_FAIL;
    Fill(beat.bpm / 255, beat.barPhase, static_cast<float>(seconds - std::floor(seconds)));
#elif KIND == 3
    const float strips[6][3] = {
        {(values[kAmount] + 100) / 255, 0, 0},
        {values[kShape] / 255, 0, 0},
        {values[kCount] * 10 / 255, 0, 0},
        {label.size() / 255.0f, label.empty() ? 0 : static_cast<unsigned char>(label[0]) / 255.0f, 0},
        {values[kFlash] > 0.5f ? 1.0f : 0.0f, presses * 10 / 255.0f, 0},
        {values[kTintRed], values[kTintGreen], values[kTintBlue]},
    };
    glEnable(GL_SCISSOR_TEST);
    for (int s = 0; s < 6; ++s) {
      const GLint left = static_cast<GLint>(viewport.width * s / 6), right = static_cast<GLint>(viewport.width * (s + 1) / 6);
      glScissor(left, 0, right - left, static_cast<GLsizei>(viewport.height));
      Fill(strips[s][0], strips[s][1], strips[s][2]);
    }
    glDisable(GL_SCISSOR_TEST);
#elif KIND == 6
    Fill(values[kLevel], changing.options * 10 / 255.0f, values[kMode] * 10 / 255.0f);
#elif KIND == 5
    Fill((viewport.width % 256) / 255.0f, (viewport.height % 256) / 255.0f, resizes * 10 / 255.0f);
#else
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    const bool core41 = (major > 4 || (major == 4 && minor >= 1)) && glProgramUniform4f != nullptr;
    if (core41) glProgramUniform4f(program, glGetUniformLocation(program, "colour"), 0, 1, 0, 1);
    glUniform1i(glGetUniformLocation(program, "mode"), 2);
    if (!core41) glUniform4f(glGetUniformLocation(program, "colour"), 1, 0, 0, 1);
    glDrawArrays(GL_TRIANGLES, 0, 3);
#endif
    return FF_SUCCESS;
  }

  FFGLViewportStruct viewport;
  GLuint program = 0, vertexArray = 0;
  float values[kParameterCount + 1] = {};
  std::string label;
  int presses = 0, resizes = 0;
  Changing changing;
  std::vector<ParamEventStruct> events;
  SetBeatinfoStruct beat{0, 0};
  double seconds = 0;
  bool toldHost = false;
  FFUInt32 sampleRate = 0;
};

// The answers that need no instance, or those of an instance in its current state.
FFMixed Global(FFUInt32 code, FFMixed input, [[maybe_unused]] const Changing& changing = kStart) {
  const FFUInt32 index = input.UIntValue;
  switch (code) {
    case FF_GETINFO: return MixedPointer(&info);
    case FF_INITIALISE_V2: initialised = true; return Answer(FF_SUCCESS);
    case FF_DEINITIALISE: initialised = false; return Answer(FF_SUCCESS);
    case FF_GETEXTENDEDINFO: return MixedPointer(&extended);
    case FF_GETPLUGINCAPS:
      return Answer(index == FF_CAP_MINIMUMINPUTFRAMES || index == FF_CAP_MAXIMUMINPUTFRAMES ? kInputs : FF_FALSE);
    case FF_GETNUMPARAMETERS: return Answer(kParameterCount);
  }
  if (code == FF_GET_RANGE || code == FF_GET_PARAMETER_ELEMENT_NAME || code == FF_GET_PARAMETER_ELEMENT_VALUE ||
      code == FF_GET_PARAM_GROUP) {
    // The parameter number leads each of these structures.
    if (!input.PointerValue || *static_cast<FFUInt32*>(input.PointerValue) >= kParameterCount) return Answer(FF_FAIL);
  } else if (index >= kParameterCount) {
    return Answer(FF_FAIL);
  }
#if KIND == 3 || KIND == 6
  static char names[kParameterCount][16];
  switch (code) {
    case FF_GETPARAMETERNAME:
      std::strncpy(names[index], kParameters[index].name, 16);
      return MixedPointer(names[index]);
    case FF_GETPARAMETERTYPE: return Answer(kParameters[index].type);
    case FF_GETPARAMETERDEFAULT: return Answer(Bits(kParameters[index].initial));
    case FF_GET_PARAMETER_VISIBILITY: return Answer(changing.visible[index] ? FF_TRUE : FF_FALSE);
    case FF_GET_NUM_PARAMETER_ELEMENTS: return Answer(index == kOption ? changing.options : 0);
    case FF_GET_RANGE: {
      auto* ask = static_cast<GetRangeStruct*>(input.PointerValue);
      ask->range = {kParameters[ask->parameterNumber].min, kParameters[ask->parameterNumber].max};
      return Answer(FF_SUCCESS);
    }
    case FF_GET_PARAMETER_ELEMENT_NAME:
    case FF_GET_PARAMETER_ELEMENT_VALUE: {
      auto* ask = static_cast<GetListElementStruct*>(input.PointerValue);
      if (ask->ParameterNumber != kOption || ask->ElementNumber >= changing.options) return Answer(FF_FAIL);
      if (code == FF_GET_PARAMETER_ELEMENT_NAME) return MixedPointer(kOptions[ask->ElementNumber]);
      return Answer(Bits(kOptionValues[ask->ElementNumber]));
    }
    case FF_GET_PARAM_GROUP: {
      auto* ask = static_cast<GetStringStruct*>(input.PointerValue);
      return CopyOut(ask, kParameters[ask->parameterNumber].group);
    }
  }
#endif
  return Answer(FF_FAIL);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) FFMixed plugMain(FFUInt32 code, FFMixed input, FFInstanceID id) {
  auto* instance = static_cast<Instance*>(id);
  switch (code) {
    case FF_INITIALISE: return Answer(FF_FAIL);  // a 1.x host must not start a 2.x plugin
    case FF_INSTANTIATEGL: {
      if (!initialised || !input.PointerValue) return Answer(FF_FAIL);
      const auto& viewport = *static_cast<const FFGLViewportStruct*>(input.PointerValue);
      auto* made = new Instance(viewport);
      if (KIND == 7) Log("Created pass-through at " + std::to_string(viewport.width) + "x" +
                         std::to_string(viewport.height) + "\n");
      if (made->Start()) return MixedPointer(made);
      delete made;
      return Answer(FF_FAIL);
    }
    case FF_DEINSTANTIATEGL:
      if (KIND == 7) Log("Released pass-through");
      delete instance;
      return Answer(instance ? FF_SUCCESS : FF_FAIL);
  }
  if (!instance) return Global(code, input);
  switch (code) {
    case FF_PROCESSOPENGL: return Answer(instance->Draw(static_cast<const ProcessOpenGLStruct*>(input.PointerValue)));
    case FF_SETPARAMETER: return Answer(instance->Set(static_cast<const SetParameterStruct*>(input.PointerValue)));
    case FF_GETPARAMETER: return Answer(instance->Get(input.UIntValue));
    case FF_SET_BEATINFO: instance->Beat(static_cast<const SetBeatinfoStruct*>(input.PointerValue)); break;
    case FF_SETTIME: instance->Time(static_cast<const double*>(input.PointerValue)); break;
    case FF_SET_HOSTINFO: instance->Host(static_cast<const SetHostinfoStruct*>(input.PointerValue)); break;
    case FF_SET_SAMPLERATE: instance->SampleRate(input.UIntValue); break;
    case FF_RESIZE: return Answer(instance->Resize(static_cast<const FFGLViewportStruct*>(input.PointerValue)));
    case FF_GET_PARAM_DISPLAY_NAME: return instance->DisplayName(static_cast<const GetStringStruct*>(input.PointerValue));
    case FF_GET_PARAMETER_EVENTS:
      return Answer(KIND == 6 ? instance->TakeEvents(static_cast<GetParamEventsStruct*>(input.PointerValue)) : FF_FAIL);
    default: return Global(code, input, instance->Current());
  }
  return Answer(FF_SUCCESS);
}

#if KIND == 7
extern "C" __attribute__((visibility("default"))) void SetLogCallback(void (*log)(const char*)) { logLine = log; }
#endif
