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
// plugin file without extension ("QZTunnel") or its position (1, 2, …).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Settings.h"
#include "Plugin.h"
#include "Textures.h"

class EffectChain {
 public:
  // Loads each plugin file once (one named twice gives two instances), binds
  // every setting to its effect and parameter, and warns (Report.h) of
  // values outside FFGL's 0..1. Throws UsageError or PluginError.
  EffectChain(const std::vector<std::string>& plugins, const std::vector<Setting>& settings);
  ~EffectChain();

  bool NeedsSecondInput() const;
  // Instantiates every effect for pictures of width × height.
  void Start(int width, int height, bool powerOfTwoTextures);
  // Frame (0-based) of frames: the settings at that frame, then every effect
  // in order; returns the target of the last. Throws PluginError when one fails.
  RenderTarget& Draw(FFGLTextureStruct* input, FFGLTextureStruct* second, int frame, int frames);

 private:
  struct Link {
    std::shared_ptr<Plugin> plugin;
    FFUInt32 inputs;  // 0 for a source, 2 for a mixer
    std::unique_ptr<Instance> instance;
    std::unique_ptr<RenderTarget> target;
    std::vector<FFGLTextureStruct*> textures;  // its input textures, refilled every frame
  };
  struct BoundSetting {
    size_t link;
    FFUInt32 index;
    Setting setting;
  };
  // The link a setting's "EFFECT:" prefix names, or links.size().
  size_t Addressed(const std::string& effect) const;
  BoundSetting Bind(const Setting& setting) const;

  std::vector<Link> links;
  std::vector<BoundSetting> settings;
};

// "QZTunnel" from "build/plugins/QZTunnel.so".
std::string PluginStem(const std::string& path);
