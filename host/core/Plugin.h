// Plugin.h — any FFGL plugin library, loaded and asked through plugMain as a
// host does; Instance is one instantiation of it on the current GL context.
//
//   Plugin plugin("build/plugins/QZTunnel.so");
//   Instance tunnel(plugin, 640, 480);
//   tunnel.Set("Delay mode", 1.0f);
//   tunnel.Process({&input.Struct()}, target.Framebuffer());
//
// Failures throw PluginError with a message that names the plugin and the reason.
// FFGL 1.x and 2.x plugins both load; one chain may mix them. A 2.x plugin
// starts with FF_INITIALISE_V2, is told the host and the sample rate once
// instantiated, the beat and the time before every frame (Tick), and a new
// output size by FF_RESIZE (Resize). Its ranged parameters take values in
// their own range. The lines a plugin logs itself reach the reporter (PluginLog.h).
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "FFGL2.h"
#include "core/PluginLog.h"
#include "core/SharedLibrary.h"

struct PluginError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One element of an option parameter: its name and the value that selects it.
struct OptionElement {
  std::string name;
  float value;
};

struct ParameterInfo {
  FFUInt32 index;
  std::string name;       // without the trailing spaces some plugins pad their names with
  std::string exactName;  // the bytes of the 16-byte field up to its first NUL
  FFUInt32 type;
  float defaultValue;
  // What 2.x plugins add; a 1.x parameter keeps these: 0..1, no elements, no
  // group, shown, its name shown. Elements, visibility and the display name
  // may change while an instance runs (Instance::TakeEvents).
  float min = 0, max = 1;
  std::vector<OptionElement> elements;
  std::string group;
  bool visible = true;
  std::string displayName;
};

struct PluginInformation {
  std::string id;    // the 4-byte unique ID
  std::string name;  // up to 16 characters
  FFUInt32 type, apiMajor, apiMinor, pluginMajor, pluginMinor;
  std::string description, about;
};

// An API version as the plugin means it: FFGL 1.x counts the minor number in
// thousandths ((1, 500) is "1.5", (1, 0) "1.0", (1, 250) "1.25"), 2.x does not
// ((2, 1) is "2.1").
std::string ApiVersionText(FFUInt32 major, FFUInt32 minor);
// A plugin's own version, the minor number in thousandths as 1.x wrote it.
std::string VersionText(FFUInt32 major, FFUInt32 minor);

class Plugin {
 public:
  explicit Plugin(const std::string& path);
  ~Plugin();
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  // The raw entry point, for callers that speak FFGL themselves.
  FFMixed Call(FFUInt32 code, FFMixed input, FFInstanceID instance = nullptr) const;
  FFMixed Call(FFUInt32 code, FFUInt32 value, FFInstanceID instance = nullptr) const;

  const std::string& Path() const { return path; }
  PluginInformation Information() const;
  const std::vector<ParameterInfo>& Parameters() const { return parameters; }
  // The index of the parameter with this name, trailing spaces ignored on both
  // sides: nothing when there is none, or ParameterIndex throws.
  std::optional<FFUInt32> FindParameter(const std::string& name) const;
  FFUInt32 ParameterIndex(const std::string& name) const;
  FFUInt32 Capability(FFUInt32 cap) const;
  // 2 for an FFGL 2.x plugin, 1 for 1.x.
  FFUInt32 ApiMajor() const { return apiMajor; }
  // A text the plugin copies into the host's buffer without a terminating nul
  // (2.x groups and display names); nothing when it fails.
  std::optional<std::string> CopiedText(FFUInt32 code, FFUInt32 index, FFInstanceID instance = nullptr) const;
  // Reads again what the flags (FF_EVENT_FLAG_…) name of a 2.x parameter:
  // its option elements, visibility, and, asked of an instance, display name.
  void ReadChanging(ParameterInfo& p, FFUInt64 what, FFInstanceID instance) const;

 private:
  void ReadParameters();

  std::string path;
  FFUInt32 apiMajor = 1;
  std::unique_ptr<SharedLibrary> library;
  std::optional<PluginLog> log;  // from before the plugin's first call, gone before the library
  FFMixed(FF_PLUGMAIN_CALL* plugMain)(FFUInt32, FFMixed, FFInstanceID) = nullptr;
  std::vector<ParameterInfo> parameters;
};

// What a chain asks of one instance of a plugin, whether it runs in this
// process (Instance) or in a child process of its own (RemoteInstance,
// child/RemoteInstance.h).
class PluginInstance {
 public:
  virtual ~PluginInstance() = default;
  virtual FFResult Set(FFUInt32 index, float value) = 0;
  virtual float Get(FFUInt32 index) const = 0;
  // Sets a text parameter (the plugin copies the text).
  virtual FFResult SetText(FFUInt32 index, const std::string& text) = 0;
  // The plugin's display text, copied at once; nothing when it gives none.
  virtual std::optional<std::string> Display(FFUInt32 index) const = 0;
  // The parameters as they stand on this instance: a 2.x plugin's display
  // names, its elements and visibility as it last told them.
  virtual const std::vector<ParameterInfo>& Parameters() const = 0;
  // Between frames, for a 2.x plugin (one without dynamic parameters answers
  // FF_GET_PARAMETER_EVENTS with FF_FAIL): what it changed of its parameters
  // is read again; returns the indices whose value it changed itself.
  virtual std::vector<FFUInt32> TakeEvents() = 0;
  // Before a frame, for a 2.x plugin: the beat (tempo and the phase 0..1 in
  // the bar) and the time in seconds. A 1.x plugin is told nothing.
  virtual void Tick(double seconds, float bpm) = 0;
  // A new output size, for a 2.x plugin that takes FF_RESIZE; false for a 1.x
  // plugin (FFGL 1.x has no resize: its host instantiates again) or one that refuses.
  virtual bool Resize(int width, int height) = 0;
  // One frame as a host draws it: resets OpenGL to its defaults, binds
  // hostFbo and sets the viewport, then calls FF_PROCESSOPENGL.
  virtual FFResult Process(const std::vector<FFGLTextureStruct*>& inputs, FFUInt32 hostFbo) = 0;
};

class Instance : public PluginInstance {
 public:
  // Instantiates on the current GL context with this viewport.
  Instance(const Plugin& plugin, int width, int height);
  ~Instance() override;
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  FFResult SetBits(FFUInt32 index, FFUInt32 bits);
  FFResult Set(FFUInt32 index, float value) override;
  FFResult Set(const std::string& name, float value) { return Set(plugin.ParameterIndex(name), value); }
  FFUInt32 GetBits(FFUInt32 index) const;
  float Get(FFUInt32 index) const override;
  float Get(const std::string& name) const { return Get(plugin.ParameterIndex(name)); }
  FFResult SetText(FFUInt32 index, const std::string& text) override;
  std::optional<std::string> Display(FFUInt32 index) const override;
  const std::vector<ParameterInfo>& Parameters() const override { return parameters; }
  std::vector<FFUInt32> TakeEvents() override;
  void Tick(double seconds, float bpm) override;
  bool Resize(int width, int height) override;
  // Instantiation and deinstantiation start from the defaults too (on the bound framebuffer).
  FFResult Process(const std::vector<FFGLTextureStruct*>& inputs, FFUInt32 hostFbo) override;
  // FF_PROCESSOPENGL with exactly this structure and no host preparation.
  FFResult ProcessRaw(ProcessOpenGLStruct* frame);
  FFInstanceID Id() const { return id; }

 private:
  const Plugin& plugin;
  FFInstanceID id = nullptr;
  int width, height;
  std::vector<ParameterInfo> parameters;
  std::vector<ParamEventStruct> eventRoom;  // where the plugin writes its events: room for more than one each
};
