// LiveChain.h — the chain of effects the live session plays, drawn as render
// draws it (one EffectChain), and what the host has set of every parameter:
// the defaults, then the settings, the panel's and the controllers' changes,
// which the chain sends again before every frame (a plugin's own read-back may
// differ: counts come back quantised). The panel starts from these values.
// A bypassed link passes its input through (EffectChain::SetBypassed).
//
//   LiveChain chain({tunnel, blur}, settings, {640, 360}, {30, 120});
//   chain.Set({1, 0}, 0.5f);                            // Blur's first parameter
//   RenderTarget& out = chain.Draw(input, frame, frames, 120);
//
// Presets and MIDI mappings name a parameter as --set does: "Name" for the
// first effect that has it, "2:Name" for the second effect's; OSC addresses
// name the effect too ("/2/Radius").
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Plugin.h"
#include "core/Types.h"
#include "live/Presets.h"
#include "live/control/ControlQueue.h"
#include "render/Chain.h"

// Controllers move numbers: not texts, not events (fired from the panel).
bool Controllable(const ParameterInfo& p);

class LiveChain {
 public:
  // Throws as EffectChain does (an unknown plugin, parameter or value).
  LiveChain(const std::vector<std::string>& plugins, const std::vector<Setting>& settings, Size size, Tempo tempo);

  size_t Links() const { return plugins.size(); }
  const std::vector<std::string>& Plugins() const { return plugins; }
  const Plugin& PluginOf(size_t link) const { return chain->PluginOf(link); }
  PluginInstance& InstanceOf(size_t link) { return chain->InstanceOf(link); }
  const ParameterInfo& Parameter(ParameterRef p) const { return PluginOf(p.link).Parameters().at(p.index); }
  float Value(ParameterRef p) const { return values.at(p.link).at(p.index); }
  const std::vector<float>& Values(size_t link) const { return values.at(link); }
  const std::string& Text(ParameterRef p) const { return texts.at(p.link).at(p.index); }

  // From the next frame on. The instance is told at once as well (unless
  // bypassed), so that the panel's display texts follow a change while the
  // session is paused.
  void Set(ParameterRef p, float value);
  void SetText(ParameterRef p, const std::string& text);
  void Fire(ParameterRef p, int frame);

  // Frame (0-based) of frames, the tempo told to 2.x plugins at bpm.
  RenderTarget& Draw(FFGLTextureStruct* input, int frame, int frames, float bpm);
  RenderTarget& Output() { return chain->Output(); }
  void SetBypassed(size_t link, bool bypassed) { chain->SetBypassed(link, bypassed); }
  bool Bypassed(size_t link) const { return chain->Bypassed(link); }
  // Every effect's values, for WritePreset.
  std::vector<PresetValues> PresetValuesOf() const;
  void Resize(Size size) { chain->Resize(size.width, size.height); }
  // Warns when the chain starts with a source, which leaves an input given unused.
  void WarnUnusedInput(bool inputGiven) const { chain->WarnUnusedInputs(inputGiven, false); }

  // The parameter a preset or a MIDI mapping names (FindNamed), and the name for one.
  std::optional<ParameterRef> Find(const std::string& name) const;
  std::string NameOf(ParameterRef p) const;
  // The controllable parameter an OSC address names, and every address with its value.
  std::optional<ParameterRef> Addressed(const std::string& address) const;
  AddressValues Addresses() const;

 private:
  std::vector<std::string> plugins;
  std::unique_ptr<EffectChain> chain;
  std::vector<std::vector<float>> values;        // by link and index
  std::vector<std::vector<std::string>> texts;   // a text parameter's, by link and index
};
