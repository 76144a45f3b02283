// The FFGL 2.1 contract of every 2.1 form: its information record and start
// code, parameters that mean what they mean in the 1.5 form, and frames in a
// core forward-compatible context that leave the state an FFGL 2 host expects.
#include <algorithm>
#include <cmath>

#include "Ffgl2Forms.h"
#include "Ffgl2Host.h"
#include "GlTest.h"

namespace {

class FrontEnd : public testing::TestWithParam<Ffgl2Form> {
 protected:
  FrontEnd() : classic(PluginPath(GetParam().classic)), plugin(Ffgl2PluginPath(GetParam().plugin)) {}

  Plugin classic;
  Ffgl2Plugin plugin;
};

std::string Field(const unsigned char* bytes, size_t size) {
  const char* text = reinterpret_cast<const char*>(bytes);
  return std::string(text, strnlen(text, size));
}

TEST_P(FrontEnd, InformationSaysApi21UnderItsOwnIdAndName) {
  const PluginInfoStruct& info = plugin.Info();
  EXPECT_EQ(info.APIMajorVersion, 2u);
  EXPECT_EQ(info.APIMinorVersion, 1u);
  EXPECT_EQ(info.PluginType, FF_EFFECT);
  EXPECT_EQ(Field(info.PluginName, 16), GetParam().plugin);
  EXPECT_NE(Field(info.PluginUniqueID, 4), classic.Information().id);
  EXPECT_NE(Field(info.PluginName, 16), classic.Information().name);
  auto* extended = static_cast<const PluginExtendedInfoStruct*>(plugin.Call(FF_GETEXTENDEDINFO, 0u).PointerValue);
  ASSERT_NE(extended, nullptr);
  EXPECT_STREQ(extended->Description, classic.Information().description.c_str());
  EXPECT_EQ(ExportedFunctions(Ffgl2PluginPath(GetParam().plugin)), std::vector<std::string>{"plugMain"});
}

TEST_P(FrontEnd, StartsOnlyOnTheStartCodeOfItsGeneration) {
  // Each form refuses the other generation's start, so a host starts the one it can drive.
  EXPECT_EQ(plugin.Call(FF_INITIALISE, 0u).UIntValue, FF_FAIL);
  EXPECT_EQ(plugin.Call(FF_INITIALISE_V2, 0u).UIntValue, FF_SUCCESS);
  EXPECT_EQ(classic.Call(FF_INITIALISE_V2, 0u).UIntValue, FF_FAIL);
  EXPECT_EQ(classic.Call(FF_INITIALISE, 0u).UIntValue, FF_SUCCESS);
}

TEST_P(FrontEnd, GlobalQueriesFailOutsideTheTable) {
  const FFUInt32 count = static_cast<FFUInt32>(plugin.Parameters().size());
  GetRangeStruct range{count, {-1.0f, -1.0f}};
  EXPECT_EQ(plugin.Call(FF_GET_RANGE, MixedPointer(&range)).UIntValue, FF_FAIL);
  EXPECT_EQ(plugin.Call(FF_GET_RANGE, MixedPointer(nullptr)).UIntValue, FF_FAIL);
  EXPECT_EQ(plugin.Call(FF_GET_NUM_PARAMETER_ELEMENTS, count).UIntValue, FF_FAIL);
  EXPECT_EQ(plugin.Call(FF_GET_PARAMETER_VISIBILITY, count).UIntValue, FF_FAIL);
  EXPECT_EQ(plugin.Call(FF_GETPARAMETERTYPE, count).UIntValue, FF_FAIL);
  for (FFUInt32 i = 0; i < count; ++i) {
    const Ffgl2Parameter& p = plugin.Parameters()[i];
    GetListElementStruct beyond{i, static_cast<FFUInt32>(p.elements.size())};
    EXPECT_EQ(plugin.Call(FF_GET_PARAMETER_ELEMENT_VALUE, MixedPointer(&beyond)).UIntValue, FF_FAIL) << p.name;
    EXPECT_EQ(plugin.Call(FF_GET_PARAMETER_ELEMENT_NAME, MixedPointer(&beyond)).UIntValue, FF_FAIL) << p.name;
    GetRangeStruct r{i, {-1.0f, -1.0f}};
    EXPECT_EQ(plugin.Call(FF_GET_RANGE, MixedPointer(&r)).UIntValue, FF_SUCCESS);
    EXPECT_EQ(r.range.min, 0.0f);
    EXPECT_EQ(r.range.max, 1.0f);
    EXPECT_EQ(plugin.Call(FF_GET_PARAMETER_VISIBILITY, i).UIntValue, FF_TRUE);
  }
  // No instance: instance calls fail.
  SetBeatinfoStruct beat{120.0f, 0.5f};
  EXPECT_EQ(plugin.Call(FF_SET_BEATINFO, MixedPointer(&beat)).UIntValue, FF_FAIL);
  FFGLViewportStruct viewport{0, 0, 64, 64};
  EXPECT_EQ(plugin.Call(FF_RESIZE, MixedPointer(&viewport)).UIntValue, FF_FAIL);
}

// Every call an FFGL 2 host makes, in a host's order, answered as FFGL 2
// plugins answer it: what a host needs succeeds, the time and beat included;
// the 1.x start, and the queries of what these effects do not have (groups,
// display names of their own, parameters that change themselves), fail, which
// hosts take as none.
enum class Answer { kSuccess, kFail, kTrue, kPointer, kNumber };

struct HostCall {
  FFUInt32 code;
  const char* name;
  Answer answer;
};

const HostCall kGlobalCalls[] = {
    {FF_GETINFO, "FF_GETINFO", Answer::kPointer},
    {FF_INITIALISE_V2, "FF_INITIALISE_V2", Answer::kSuccess},
    {FF_INITIALISE, "FF_INITIALISE", Answer::kFail},
    {FF_GETEXTENDEDINFO, "FF_GETEXTENDEDINFO", Answer::kPointer},
    {FF_GETPLUGINCAPS, "FF_GETPLUGINCAPS (minimum inputs)", Answer::kTrue},
    {FF_GETNUMPARAMETERS, "FF_GETNUMPARAMETERS", Answer::kNumber},
    {FF_GETPARAMETERNAME, "FF_GETPARAMETERNAME", Answer::kPointer},
    {FF_GETPARAMETERTYPE, "FF_GETPARAMETERTYPE", Answer::kNumber},
    {FF_GETPARAMETERDEFAULT, "FF_GETPARAMETERDEFAULT", Answer::kNumber},
    {FF_GET_RANGE, "FF_GET_RANGE", Answer::kSuccess},
    {FF_GET_NUM_PARAMETER_ELEMENTS, "FF_GET_NUM_PARAMETER_ELEMENTS", Answer::kNumber},
    {FF_GET_PARAMETER_VISIBILITY, "FF_GET_PARAMETER_VISIBILITY", Answer::kTrue},
    {FF_GET_PARAM_GROUP, "FF_GET_PARAM_GROUP", Answer::kFail},
};

const HostCall kInstanceCalls[] = {
    {FF_SET_HOSTINFO, "FF_SET_HOSTINFO", Answer::kSuccess},
    {FF_SET_SAMPLERATE, "FF_SET_SAMPLERATE", Answer::kSuccess},
    {FF_SETPARAMETER, "FF_SETPARAMETER", Answer::kSuccess},
    {FF_SET_BEATINFO, "FF_SET_BEATINFO", Answer::kSuccess},
    {FF_SETTIME, "FF_SETTIME", Answer::kSuccess},
    {FF_PROCESSOPENGL, "FF_PROCESSOPENGL", Answer::kSuccess},
    {FF_GET_PARAMETER_EVENTS, "FF_GET_PARAMETER_EVENTS", Answer::kFail},
    {FF_GET_PARAM_DISPLAY_NAME, "FF_GET_PARAM_DISPLAY_NAME", Answer::kFail},
    {FF_GETPARAMETER, "FF_GETPARAMETER", Answer::kNumber},
    {FF_GETINPUTSTATUS, "FF_GETINPUTSTATUS", Answer::kTrue},
    {FF_RESIZE, "FF_RESIZE", Answer::kSuccess},
};

// The inputs of the calls above, alive for the test.
struct CallInputs {
  GetRangeStruct range{0, {0, 0}};
  char text[16] = {};
  GetStringStruct string{0, text, sizeof text};
  SetHostinfoStruct host{"stargarden tests", "1.2"};
  SetParameterStruct parameter{};
  SetBeatinfoStruct beat{128.0f, 0.25f};
  double seconds = 2.5;
  FFGLTextureStruct* textures[1] = {};
  ProcessOpenGLStruct frame{};
  ParamEventStruct event{};
  GetParamEventsStruct events{1, &event};
  FFGLViewportStruct viewport{};

  FFMixed For(FFUInt32 code) {
    switch (code) {
      case FF_GETPLUGINCAPS: return MixedValue(FF_CAP_MINIMUMINPUTFRAMES);
      case FF_SET_SAMPLERATE: return MixedValue(48000);
      case FF_GET_RANGE: return MixedPointer(&range);
      case FF_GET_PARAM_GROUP:
      case FF_GET_PARAM_DISPLAY_NAME: return MixedPointer(&string);
      case FF_SET_HOSTINFO: return MixedPointer(&host);
      case FF_SETPARAMETER: return MixedPointer(&parameter);
      case FF_SET_BEATINFO: return MixedPointer(&beat);
      case FF_SETTIME: return MixedPointer(&seconds);
      case FF_PROCESSOPENGL: return MixedPointer(&frame);
      case FF_GET_PARAMETER_EVENTS: return MixedPointer(&events);
      case FF_RESIZE: return MixedPointer(&viewport);
      default: return MixedValue(0);  // parameter 0, input 0, or nothing
    }
  }
};

void ExpectAnswer(const HostCall& call, FFMixed answer) {
  SCOPED_TRACE(call.name);
  switch (call.answer) {
    case Answer::kSuccess: EXPECT_EQ(answer.UIntValue, FF_SUCCESS); break;
    case Answer::kFail: EXPECT_EQ(answer.UIntValue, FF_FAIL); break;
    case Answer::kTrue: EXPECT_EQ(answer.UIntValue, FF_TRUE); break;
    case Answer::kPointer:
      EXPECT_NE(answer.PointerValue, nullptr);
      EXPECT_NE(answer.UIntValue, FF_FAIL);
      break;
    case Answer::kNumber: EXPECT_NE(answer.UIntValue, FF_FAIL); break;
  }
}

TEST_P(FrontEnd, AnswersEveryCallAnFfgl2HostMakesAsFfgl2PluginsDo) {
  SharedCoreContext().MakeCurrent();
  CoreTarget target(64, 36);
  CoreInput input(64, 36);
  input.Upload(std::vector<Rgba>(64 * 36, FrameColour(1)));
  CallInputs inputs;
  inputs.parameter.NewParameterValue = MixedValue(plugin.Call(FF_GETPARAMETERDEFAULT, 0u).UIntValue);
  inputs.textures[0] = input.Struct();
  inputs.frame = {1, inputs.textures, target.Framebuffer()};
  inputs.viewport = {0, 0, 64, 36};
  for (const HostCall& call : kGlobalCalls) ExpectAnswer(call, plugin.Call(call.code, inputs.For(call.code)));
  Ffgl2Instance effect(plugin, target);  // FF_INSTANTIATEGL
  for (const HostCall& call : kInstanceCalls) {
    if (call.code == FF_PROCESSOPENGL) target.Clear();
    ExpectAnswer(call, effect.Call(call.code, inputs.For(call.code)));
  }
}

// Same names, defaults and values: a mode is an option whose elements are the
// 1.5 form's display texts, each selected by the value that shows it there; a
// switch is a boolean; everything else a standard slider.
TEST_P(FrontEnd, ParametersMeanWhatTheyMeanInThe15Form) {
  SharedContext().MakeCurrent();
  Instance classicInstance(classic, 64, 64);
  const std::vector<ParameterInfo>& classicTable = classic.Parameters();
  ASSERT_EQ(plugin.Parameters().size(), classicTable.size());
  int options = 0;
  for (FFUInt32 i = 0; i < classicTable.size(); ++i) {
    const Ffgl2Parameter& p = plugin.Parameters()[i];
    SCOPED_TRACE(p.name);
    EXPECT_EQ(p.name, classicTable[i].exactName);
    EXPECT_EQ(p.defaultValue, classicTable[i].defaultValue);
    if (classicTable[i].type == FF_TYPE_BOOLEAN) {
      EXPECT_EQ(p.type, FF_TYPE_BOOLEAN);
      continue;
    }
    // A standard parameter of the 1.5 form whose display is a word is a mode.
    classicInstance.Set(i, 0.0f);
    const std::optional<std::string> shown = classicInstance.Display(i);
    const bool mode = shown && !shown->empty() && !std::isdigit(static_cast<unsigned char>((*shown)[0])) &&
                      (*shown)[0] != '-';
    EXPECT_EQ(p.type, mode ? FF_TYPE_OPTION : FF_TYPE_STANDARD);
    if (!mode) continue;
    ++options;
    ASSERT_GE(p.elements.size(), 2u);
    for (size_t e = 0; e < p.elements.size(); ++e) {
      classicInstance.Set(i, p.elementValues[e]);
      EXPECT_EQ(classicInstance.Display(i), p.elements[e]) << "element " << e;
      if (e == 0) continue;
      // The smallest such value: the float below it selects the element before.
      classicInstance.Set(i, std::nextafter(p.elementValues[e], 0.0f));
      EXPECT_EQ(classicInstance.Display(i), p.elements[e - 1]) << "element " << e;
    }
    classicInstance.Set(i, 1.0f);  // the top of the slider is the last element
    EXPECT_EQ(classicInstance.Display(i), p.elements.back());
  }
  // Only the tunnel, the box array and the screen array name their modes: the
  // fountain has none, and the voxel array's and multi-sphere's forms, draw and
  // blend modes are sliders in both forms.
  const std::string& effect = GetParam().effect;
  EXPECT_EQ(options > 0, effect == "tunnel" || effect == "boxes" || effect == "screens");
}

TEST_P(FrontEnd, RunsInACoreContextLeavingTheStateAnFfgl2HostExpects) {
  SharedCoreContext().MakeCurrent();
  CoreTarget target(96, 54);
  CoreInput input(96, 54);
  input.Upload(std::vector<Rgba>(96 * 54, FrameColour(3)));
  {
    Ffgl2Instance effect(plugin, target);
    for (FFUInt32 i = 0; i < plugin.Parameters().size(); ++i) {
      const Ffgl2Parameter& p = plugin.Parameters()[i];
      if (p.type != FF_TYPE_OPTION) continue;
      // An option's element value shows its name, in this form too.
      for (size_t e = 0; e < p.elements.size(); ++e) {
        EXPECT_EQ(effect.Set(i, p.elementValues[e]), FF_SUCCESS);
        EXPECT_EQ(effect.Display(i), p.elements[e]);
        EXPECT_EQ(effect.Get(i), p.elementValues[e]);  // and reads back as the element, which a host matches
      }
      effect.Set(i, p.defaultValue);
    }
    for (int frame = 0; frame < 2; ++frame) {
      target.Clear();
      EXPECT_EQ(effect.Process(input), FF_SUCCESS);
    }
    FFGLViewportStruct resized{0, 0, 96, 54};
    EXPECT_EQ(effect.Call(FF_RESIZE, MixedPointer(&resized)).UIntValue, FF_SUCCESS);
    const auto smoothEdges = std::find_if(plugin.Parameters().begin(), plugin.Parameters().end(),
                                          [](const Ffgl2Parameter& p) { return p.name == "Smooth edges"; });
    if (smoothEdges != plugin.Parameters().end()) {
      effect.Set("Smooth edges", 1.0f);
      target.Clear();
      EXPECT_EQ(effect.Process(input), FF_SUCCESS);
    }
    // A frame without its input fails and draws nothing.
    const std::vector<Rgba> before = target.Read();
    ProcessOpenGLStruct empty{};
    empty.HostFBO = target.Framebuffer();
    EXPECT_EQ(effect.Call(FF_PROCESSOPENGL, MixedPointer(&empty)).UIntValue, FF_FAIL);
    EXPECT_EQ(0, memcmp(target.Read().data(), before.data(), before.size() * sizeof(Rgba)));
  }
  ExpectFfgl2State(target.Framebuffer(), 96, 54);
}

INSTANTIATE_TEST_SUITE_P(Ffgl2, FrontEnd, testing::ValuesIn(Ffgl2Forms()), FormName);

}  // namespace

namespace {

// The bed itself: a 4.1 core forward-compatible context, in which what the
// core profile removed is an error, so a plugin using it fails these tests.
TEST(CoreContext, IsACoreForwardCompatibleContextThatRefusesRemovedCalls) {
  SharedCoreContext().MakeCurrent();
  GLint major = 0, minor = 0, profile = 0, flags = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
  glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
  EXPECT_GE(major * 10 + minor, 41);
  EXPECT_EQ(profile, GL_CONTEXT_CORE_PROFILE_BIT);
  EXPECT_TRUE(flags & GL_CONTEXT_FLAG_FORWARD_COMPATIBLE_BIT);
  while (glGetError() != GL_NO_ERROR) {
  }
  glMatrixMode(GL_PROJECTION);
  EXPECT_NE(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  glLineWidth(2.0f);  // wide lines are gone from forward-compatible contexts
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_VALUE));
}

}  // namespace
