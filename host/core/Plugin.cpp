/*
 * Loads an FFGL plugin library and drives it through its single entry point, plugMain. Plugin
 * starts the library and reads its parameter list once; Instance copies that list, creates one
 * instantiation on the current GL context and keeps its copy up to date from the plugin's events.
 * Every request goes through Plugin::Call, with numbers, float bits and pointers packed into the
 * same FFMixed. An Instance holds a reference to its Plugin, so the Plugin must outlive it.
 */
#include "core/Plugin.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/GlDefaults.h"
#include "core/Textures.h"

namespace {

// The host's sound runs at 48 kHz (SoundTrack.h), and bars have four beats.
constexpr FFUInt32 kSampleRate = 48000;
constexpr double kBeatsPerBar = 4;

// For answers that carry a pointer: both null and the FF_FAIL code mean there is nothing to read.
// It must be asked before the pointer is followed.
bool Failed(FFMixed answer) {
  return answer.PointerValue == nullptr || reinterpret_cast<uintptr_t>(answer.PointerValue) == FF_FAIL;
}

// A fixed-width field that is completely filled has no terminating NUL, so the length is capped at
// the field's size.
std::string Field(const unsigned char* bytes, size_t size) {
  const char* text = reinterpret_cast<const char*>(bytes);
  return std::string(text, strnlen(text, size));
}

// For text of spaces only, find_last_not_of gives npos, and npos + 1 wraps to 0, which yields an
// empty string.
std::string WithoutTrailingSpaces(const std::string& text) {
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Copies the bits rather than converting the number: 0x3F800000 becomes 1.0.
float AsFloat(FFUInt32 bits) {
  float v;
  memcpy(&v, &bits, 4);
  return v;
}

}  // namespace

namespace {

std::unique_ptr<SharedLibrary> Open(const std::string& path) {
  try {
    return std::make_unique<SharedLibrary>(path);
  } catch (const std::exception& e) {
    throw PluginError(path + ": cannot load the plugin: " + e.what());
  }
}

}  // namespace

// The order matters: the log is set up before the first call so that lines the plugin writes while
// starting are caught, and the information record is read before initialising because it decides
// which start code to send. Parameters are asked for last, once the plugin has accepted. A failed
// step throws PluginError.
Plugin::Plugin(const std::string& path) : path(path), library(Open(path)) {
  plugMain = reinterpret_cast<decltype(plugMain)>(library->Symbol("plugMain"));
  if (!plugMain) throw PluginError(path + ": not an FFGL plugin (no plugMain)");
  // Without a slash, rfind gives npos, and npos + 1 is 0, so the whole path serves as the name.
  log.emplace(*library, path.substr(path.rfind('/') + 1));
  auto refuse = [&](const std::string& why) { throw PluginError(path + ": " + why); };
  FFMixed infoAnswer = Call(FF_GETINFO, 0u);
  std::string api = "1.0";
  if (!Failed(infoAnswer)) {
    auto* info = static_cast<const PluginInfoStruct*>(infoAnswer.PointerValue);
    // A record that gives major version 0 is treated as 1.x. If there is no record, apiMajor keeps
    // its initial 1.
    apiMajor = std::max<FFUInt32>(info->APIMajorVersion, 1);
    api = ApiVersionText(apiMajor, info->APIMinorVersion);
  }
  if (apiMajor > 2)
    refuse("an FFGL " + std::to_string(apiMajor) + ".x plugin (API " + api +
           "); stargarden hosts FFGL 1.x and 2.x plugins");
  // A 2.x plugin refuses FF_INITIALISE on purpose, and a 1.x plugin does not know FF_INITIALISE_V2.
  const bool second = apiMajor == 2;
  if (Call(second ? FF_INITIALISE_V2 : FF_INITIALISE, 0u).UIntValue != FF_SUCCESS)
    refuse(std::string("the plugin refused ") + (second ? "FF_INITIALISE_V2 (34)" : "FF_INITIALISE (1)") +
           ", which its record (FFGL API " + api + ") asks a host to start it with");
  ReadParameters();
}

void Plugin::ReadParameters() {
  FFUInt32 count = Call(FF_GETNUMPARAMETERS, 0u).UIntValue;
  // FF_FAIL is a huge number when read as a count, so it has to become 0 before the loop.
  if (count == FF_FAIL) count = 0;
  for (FFUInt32 i = 0; i < count; ++i) {
    FFMixed nameAnswer = Call(FF_GETPARAMETERNAME, i);
    std::string name = Failed(nameAnswer) ? "" : Field(static_cast<unsigned char*>(nameAnswer.PointerValue), 16);
    ParameterInfo p;
    p.index = i;
    p.name = WithoutTrailingSpaces(name);
    p.exactName = name;
    p.type = Call(FF_GETPARAMETERTYPE, i).UIntValue;
    p.defaultValue = AsFloat(Call(FF_GETPARAMETERDEFAULT, i).UIntValue);
    if (apiMajor == 2) {
      GetRangeStruct range{i, {0, 1}};
      // A refused or inverted range leaves the 0..1 that ParameterInfo starts with; a range with
      // min equal to max is accepted.
      if (Call(FF_GET_RANGE, MixedPointer(&range)).UIntValue == FF_SUCCESS && range.range.min <= range.range.max) {
        p.min = range.range.min;
        p.max = range.range.max;
      }
      p.group = CopiedText(FF_GET_PARAM_GROUP, i).value_or("");
      // No instance exists yet, so the display name is not asked for and starts out as the plain
      // name below.
      ReadChanging(p, FF_EVENT_FLAG_ELEMENTS | FF_EVENT_FLAG_VISIBILITY, nullptr);
    }
    p.displayName = p.name;
    parameters.push_back(p);
  }
}

void Plugin::ReadChanging(ParameterInfo& p, FFUInt64 what, FFInstanceID instance) const {
  const FFUInt32 i = p.index;
  if (what & FF_EVENT_FLAG_ELEMENTS) {
    p.elements.clear();
    FFUInt32 elements = p.type == FF_TYPE_OPTION ? Call(FF_GET_NUM_PARAMETER_ELEMENTS, i, instance).UIntValue : 0;
    // A failed count gives no elements instead of a loop over FF_FAIL entries.
    for (FFUInt32 e = 0; elements != FF_FAIL && e < elements; ++e) {
      GetListElementStruct which{i, e};
      FFMixed elementName = Call(FF_GET_PARAMETER_ELEMENT_NAME, MixedPointer(&which), instance);
      FFMixed value = Call(FF_GET_PARAMETER_ELEMENT_VALUE, MixedPointer(&which), instance);
      // An element lacking a name or value falls back on its position: element 2 becomes "2" with
      // value 2.0.
      p.elements.push_back({Failed(elementName) ? std::to_string(e) : static_cast<const char*>(elementName.PointerValue),
                            value.UIntValue == FF_FAIL ? static_cast<float>(e) : AsFloat(value.UIntValue)});
    }
  }
  // Just an explicit FF_FALSE hides the parameter; a plugin that answers with a failure code
  // leaves it shown.
  if (what & FF_EVENT_FLAG_VISIBILITY) p.visible = Call(FF_GET_PARAMETER_VISIBILITY, i, instance).UIntValue != FF_FALSE;
  if ((what & FF_EVENT_FLAG_DISPLAY_NAME) && instance) {
    std::optional<std::string> name = CopiedText(FF_GET_PARAM_DISPLAY_NAME, i, instance);
    p.displayName = name && !name->empty() ? *name : p.name;
  }
}

std::optional<std::string> Plugin::CopiedText(FFUInt32 code, FFUInt32 index, FFInstanceID instance) const {
  // The buffer is zeroed and the plugin is offered 256 of its 257 bytes, so a text that fills the
  // offered room still ends in a NUL.
  char text[257] = {};
  GetStringStruct ask{index, text, sizeof text - 1};
  if (Call(code, MixedPointer(&ask), instance).UIntValue != FF_SUCCESS) return std::nullopt;
  return std::string(text);
}

// Runs before the members are destroyed, so the library and the log still exist for this last
// call. Instances have to be gone by then.
Plugin::~Plugin() {
  Call(FF_DEINITIALISE, 0u);
}

FFMixed Plugin::Call(FFUInt32 code, FFMixed input, FFInstanceID instance) const {
  return plugMain(code, input, instance);
}

FFMixed Plugin::Call(FFUInt32 code, FFUInt32 value, FFInstanceID instance) const {
  return plugMain(code, MixedValue(value), instance);
}

// Asks the plugin again on each call and, unlike the constructor, throws when there is no record.
// The extended record is optional: without it the plugin version stays 0.0 and both texts stay
// empty.
PluginInformation Plugin::Information() const {
  FFMixed infoAnswer = Call(FF_GETINFO, 0u);
  if (Failed(infoAnswer)) throw PluginError(path + ": the plugin gives no information record");
  auto* info = static_cast<const PluginInfoStruct*>(infoAnswer.PointerValue);
  PluginInformation result{Field(info->PluginUniqueID, 4), Field(info->PluginName, 16), info->PluginType,
                           info->APIMajorVersion, info->APIMinorVersion, 0, 0, "", ""};
  FFMixed extendedAnswer = Call(FF_GETEXTENDEDINFO, 0u);
  if (!Failed(extendedAnswer)) {
    auto* extended = static_cast<const PluginExtendedInfoStruct*>(extendedAnswer.PointerValue);
    result.pluginMajor = extended->PluginMajorVersion;
    result.pluginMinor = extended->PluginMinorVersion;
    if (extended->Description) result.description = extended->Description;
    if (extended->About) result.about = extended->About;
  }
  return result;
}

std::string ApiVersionText(FFUInt32 major, FFUInt32 minor) {
  return major >= 2 ? std::to_string(major) + "." + std::to_string(minor) : VersionText(major, minor);
}

std::string VersionText(FFUInt32 major, FFUInt32 minor) {
  std::string thousandths = std::to_string(minor);
  if (minor < 1000) {
    // Pads to three digits, then drops trailing zeros but keeps at least one digit: 50 becomes
    // "050" and then "05", so (1, 50) reads "1.05". A minor number of 1000 or more is printed as
    // it is.
    thousandths = std::string(3 - thousandths.size(), '0') + thousandths;
    thousandths.erase(std::max<size_t>(1, thousandths.find_last_not_of('0') + 1));
  }
  return std::to_string(major) + "." + thousandths;
}

// Compares with the trimmed name, not the display name, which may change. When two parameters
// share a name, the one with the lower index is found.
std::optional<FFUInt32> Plugin::FindParameter(const std::string& name) const {
  const std::string wanted = WithoutTrailingSpaces(name);
  for (const ParameterInfo& p : parameters)
    if (p.name == wanted) return p.index;
  return std::nullopt;
}

FFUInt32 Plugin::ParameterIndex(const std::string& name) const {
  if (std::optional<FFUInt32> index = FindParameter(name)) return *index;
  throw PluginError(path + ": no parameter named \"" + name + "\"");
}

FFUInt32 Plugin::Capability(FFUInt32 cap) const { return Call(FF_GETPLUGINCAPS, cap).UIntValue; }

// Takes its own copy of the parameters, since elements, visibility and display names can differ
// between instances. The event buffer gets 64 entries beyond one per parameter: 10 parameters make
// room for 74.
Instance::Instance(const Plugin& plugin, int width, int height)
    : plugin(plugin), width(width), height(height), parameters(plugin.Parameters()),
      eventRoom(parameters.size() + 64) {
  FFGLViewportStruct viewport{0, 0, static_cast<FFUInt32>(width), static_cast<FFUInt32>(height)};
  ResetGlDefaults();
  FFMixed answer = plugin.Call(FF_INSTANTIATEGL, MixedPointer(&viewport));
  if (Failed(answer)) throw PluginError(plugin.Path() + ": the plugin failed to instantiate on this OpenGL context");
  id = answer.PointerValue;
  if (plugin.ApiMajor() == 2) {
    // These calls need the id, so they follow instantiation. The parameters are then read again,
    // because their state can depend on the instance.
    const SetHostinfoStruct host{"stargarden", STARGARDEN_VERSION};
    plugin.Call(FF_SET_HOSTINFO, MixedPointer(&host), id);
    plugin.Call(FF_SET_SAMPLERATE, kSampleRate, id);
    for (ParameterInfo& p : parameters)
      plugin.ReadChanging(p, FF_EVENT_FLAG_ELEMENTS | FF_EVENT_FLAG_VISIBILITY | FF_EVENT_FLAG_DISPLAY_NAME, id);
  }
}

Instance::~Instance() {
  ResetGlDefaults();
  plugin.Call(FF_DEINSTANTIATEGL, 0u, id);
}

// Passes the 32 bits on unchanged; Set uses it to send a float's bit pattern, not its rounded
// value.
FFResult Instance::SetBits(FFUInt32 index, FFUInt32 bits) {
  SetParameterStruct p{};
  p.ParameterNumber = index;
  p.NewParameterValue = MixedValue(bits);
  return plugin.Call(FF_SETPARAMETER, MixedPointer(&p), id).UIntValue;
}

FFResult Instance::Set(FFUInt32 index, float value) {
  FFUInt32 bits;
  memcpy(&bits, &value, 4);
  return SetBits(index, bits);
}

FFUInt32 Instance::GetBits(FFUInt32 index) const { return plugin.Call(FF_GETPARAMETER, index, id).UIntValue; }

float Instance::Get(FFUInt32 index) const { return AsFloat(GetBits(index)); }

FFResult Instance::SetText(FFUInt32 index, const std::string& text) {
  SetParameterStruct p{};
  p.ParameterNumber = index;
  p.NewParameterValue = MixedPointer(text.c_str());
  return plugin.Call(FF_SETPARAMETER, MixedPointer(&p), id).UIntValue;
}

std::vector<FFUInt32> Instance::TakeEvents() {
  std::vector<FFUInt32> changedValues;
  if (plugin.ApiMajor() != 2) return changedValues;
  // The first field carries the buffer's capacity in and the number of events out.
  GetParamEventsStruct ask{static_cast<FFUInt32>(eventRoom.size()), eventRoom.data()};
  if (plugin.Call(FF_GET_PARAMETER_EVENTS, MixedPointer(&ask), id).UIntValue != FF_SUCCESS) return changedValues;
  // The count comes back from the plugin, so it is capped at the buffer's size, and events naming
  // an unknown parameter are skipped. A parameter with two value events appears twice in the
  // result.
  for (FFUInt32 k = 0; k < std::min<size_t>(ask.numEvents, eventRoom.size()); ++k) {
    const ParamEventStruct& e = eventRoom[k];
    if (e.ParameterNumber >= parameters.size()) continue;
    plugin.ReadChanging(parameters[e.ParameterNumber], e.eventFlags, id);
    if (e.eventFlags & FF_EVENT_FLAG_VALUE) changedValues.push_back(e.ParameterNumber);
  }
  return changedValues;
}

void Instance::Tick(double seconds, float bpm) {
  if (plugin.ApiMajor() != 2) return;
  // At 120 bpm, 3 seconds are 6 beats or 1.5 bars, so the phase sent is 0.5. Subtracting the floor
  // also wraps negative times: -0.25 bars gives 0.75.
  const double bars = seconds * bpm / 60 / kBeatsPerBar;
  const SetBeatinfoStruct beat{bpm, static_cast<float>(bars - std::floor(bars))};
  plugin.Call(FF_SET_BEATINFO, MixedPointer(&beat), id);
  plugin.Call(FF_SETTIME, MixedPointer(&seconds), id);
}

bool Instance::Resize(int newWidth, int newHeight) {
  if (plugin.ApiMajor() != 2) return false;
  FFGLViewportStruct viewport{0, 0, static_cast<FFUInt32>(newWidth), static_cast<FFUInt32>(newHeight)};
  ResetGlDefaults();  // the plugin may make its own framebuffers anew
  // The new size is stored only once the plugin accepts it; after a refusal, Process keeps the old
  // viewport.
  if (plugin.Call(FF_RESIZE, MixedPointer(&viewport), id).UIntValue != FF_SUCCESS) return false;
  width = newWidth;
  height = newHeight;
  return true;
}

std::optional<std::string> Instance::Display(FFUInt32 index) const {
  FFMixed answer = plugin.Call(FF_GETPARAMETERDISPLAY, index, id);
  if (Failed(answer)) return std::nullopt;
  return std::string(static_cast<const char*>(answer.PointerValue));
}

// The reset leaves the framebuffer and viewport alone, so both are set here for each frame. The
// framebuffer is also passed in the structure, so that a plugin drawing into its own can bind the
// host's again.
FFResult Instance::Process(const std::vector<FFGLTextureStruct*>& inputs, FFUInt32 hostFbo) {
  ResetGlDefaults();
  BindFramebuffer(hostFbo);
  glViewport(0, 0, width, height);
  ProcessOpenGLStruct frame{};
  frame.numInputTextures = static_cast<FFUInt32>(inputs.size());
  frame.inputTextures = const_cast<FFGLTextureStruct**>(inputs.data());
  frame.HostFBO = hostFbo;
  return ProcessRaw(&frame);
}

FFResult Instance::ProcessRaw(ProcessOpenGLStruct* frame) {
  return plugin.Call(FF_PROCESSOPENGL, MixedPointer(frame), id).UIntValue;
}
