// Chain.h — FFGL plugins drawn one after another: each effect draws into its
// own target and the next receives that picture as its input texture. Sources
// (FF_SOURCE) get no input; mixers get the picture so far and a second input.
//
//   EffectChain chain({tunnelPath, blurPath}, {ParseSetting("2:Radius=0.3")});
//   chain.Start(640, 360, false);                       // on a current GL context
//   RenderTarget& out = chain.Draw(input.Struct(), nullptr, k, frames);
//
// A setting "Name=value" goes to the first effect that has the parameter;
// "EFFECT:Name=value" to the effect named by its short name ("tunnel"), its
// plugin file with or without extension ("QZTunnel") or its position (1, 2, …).
// What the value may be follows the parameter's type: a number or a ramp for
// numeric types (a 2.x ranged parameter in its own units), an option's element
// by name or index, a text, "r,g,b" or hex "#rrggbb" for the name of a 2.x
// colour group; "Name@FRAME" fires an event parameter at that frame.
// After every frame a 2.x plugin is asked what it changed of its parameters
// (display names, options, visibility, values: Instance::Parameters() then
// shows them); a value it changed itself replaces a fixed setting of it.
//
// A link may run its plugin in a child process of its own (Isolate, before
// Start): in process and isolated links mix freely. An isolated plugin that
// crashes or hangs ends the Draw with PluginError ("Blur.so crashed with
// SIGSEGV at frame 3"), or with BypassLostPlugins the link passes its input
// through from that frame on and its plugin is restarted before the next
// frame, with its parameters, unless it was lost three times within a minute
// (CrashWatch.h): then it stays bypassed until Restart.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "child/RemoteInstance.h"
#include "core/Plugin.h"
#include "core/Settings.h"
#include "core/Textures.h"
#include "render/CrashWatch.h"

// What a 2.x plugin is told of time before every frame: the frame's time
// (frame / fps seconds) and the beat at bpm.
struct Tempo {
  double fps = 30;
  float bpm = 120;
};

// The most input textures the caller gives an effect, and the end of the
// message that refuses a plugin needing more.
struct InputLimit {
  FFUInt32 most;
  const char* refusal;
};
constexpr InputLimit kRenderInputs{2, "stargarden gives at most 2 (the picture and --input2)"};

// A value a plugin changed itself, as it reads back.
struct ParameterChange {
  size_t effect;
  FFUInt32 index;
  float value;
};

// An isolated plugin lost during a frame (0-based), and how.
struct PluginLoss {
  size_t effect;
  int frame;
  std::string how;  // "crashed with SIGSEGV", "did not answer within 1 s"
};

class EffectChain {
 public:
  // Loads each plugin file once (one named twice gives two instances), binds
  // every setting to its effect and parameter, and warns (Report.h) of
  // values outside FFGL's 0..1. Throws UsageError or PluginError.
  EffectChain(const std::vector<std::string>& plugins, const std::vector<Setting>& settings,
              const InputLimit& limit = kRenderInputs);
  ~EffectChain();

  bool NeedsSecondInput() const;
  // Before Start: the effect's plugin runs in a child process of its own.
  void Isolate(size_t effect, const Isolation& isolation);
  bool Isolated(size_t effect) const { return links.at(effect).isolation.has_value(); }
  // Before Start: an isolated plugin that is lost bypasses its link instead of ending the Draw.
  void BypassLostPlugins(bool bypass) { bypassLost = bypass; }
  // Instantiates every effect for pictures of width × height.
  void Start(int width, int height, bool powerOfTwoTextures, Tempo tempo);
  // A new picture size between frames: every target anew, each 2.x plugin
  // told by FF_RESIZE, any other plugin instantiated again (with the settings,
  // which are sent before every frame).
  void Resize(int width, int height);
  // Frame (0-based) of frames: the settings at that frame, then every effect
  // in order; returns the target of the last. Throws PluginError when one fails.
  RenderTarget& Draw(FFGLTextureStruct* input, FFGLTextureStruct* second, int frame, int frames);
  // The way around OpenGL for a chain that is one isolated effect with one
  // input: the effect's child draws from input (Width × Height RGBA, bottom row
  // first); returns its picture, or input itself when the link is bypassed.
  bool DrawsShared() const;
  const uint8_t* DrawShared(const uint8_t* input, int frame, int frames);
  // Between frames: the parameter keeps this value from the next frame on, in
  // place of any setting or earlier Set of it.
  void Set(size_t effect, FFUInt32 index, float value);
  // Between frames: a text parameter keeps this text; an event is fired at frame (0-based).
  void SetText(size_t effect, FFUInt32 index, const std::string& text);
  void Fire(size_t effect, FFUInt32 index, int frame);
  // Between frames: the tempo from the next frame on.
  void SetBpm(float bpm) { tempo.bpm = bpm; }
  // Between frames: the link passes its input through unchanged (a source's
  // picture is cleared) until it is no longer bypassed.
  void SetBypassed(size_t effect, bool bypassed) { links.at(effect).bypassed = bypassed; }
  bool Bypassed(size_t effect) const { return links.at(effect).bypassed; }
  // Between frames: an isolated effect's plugin in a new child, which gets
  // the parameters at the next Draw; the link draws again and its losses are forgotten.
  void Restart(size_t effect);
  // The isolated plugins lost so far, in order.
  const std::vector<PluginLoss>& Losses() const { return losses; }

  // A setting bound to one parameter: numbers (an option's element and each
  // channel of a colour become numbers), a text or an event.
  struct BoundSetting {
    size_t link;
    FFUInt32 index;
    Setting setting;
  };
  // The settings as bound, in the order they are sent (a later one of a
  // parameter wins), with Set's, SetText's and Fire's in place of those they replaced.
  const std::vector<BoundSetting>& Settings() const { return settings; }

  // The values the plugins changed themselves during the last Draw.
  const std::vector<ParameterChange>& PluginChanges() const { return pluginChanges; }

  const Plugin& PluginOf(size_t effect) const { return *links.at(effect).plugin; }
  PluginInstance& InstanceOf(size_t effect) { return *links.at(effect).instance; }
  // The last effect's target: what the last Draw drew.
  RenderTarget& Output() { return *links.back().target; }

 private:
  struct Link {
    std::shared_ptr<Plugin> plugin;
    FFUInt32 inputs;  // 0 for a source, 2 for a mixer
    std::unique_ptr<PluginInstance> instance;  // a lost plugin's stays until it is restarted
    std::unique_ptr<RenderTarget> target;
    std::vector<FFGLTextureStruct*> textures;  // its input textures, refilled every frame
    std::optional<Isolation> isolation;        // set: the plugin runs in a child process
    bool bypassed = false, lost = false, restartDue = false;  // lost: its plugin is gone until restarted
    CrashWatch watch;
  };
  // The link a setting's "EFFECT:" prefix names, or links.size().
  size_t Addressed(const std::string& effect) const;
  std::vector<BoundSetting> Bind(const Setting& setting) const;
  void Replace(BoundSetting s);
  std::unique_ptr<PluginInstance> NewInstance(const Link& link) const;
  void SendSettings(int frame, int frames);
  void Send(const BoundSetting& s, int frame, int frames);
  FFGLTextureStruct* DrawLink(size_t link, FFGLTextureStruct* picture, FFGLTextureStruct* second, int frame);
  void TakeEvents(int frame);
  void TakeEvents(size_t link);
  void RestartLost(int frame);
  // Runs step, a call into the link's plugin; a lost isolated plugin ends the
  // Draw or, when bypassed, returns false.
  bool Guarded(size_t link, int frame, const std::function<void()>& step);

  std::vector<Link> links;
  std::vector<BoundSetting> settings;
  std::vector<ParameterChange> pluginChanges;
  std::vector<PluginLoss> losses;
  Tempo tempo;
  int width = 0, height = 0;
  bool powerOfTwoTargets = false, bypassLost = false;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};
