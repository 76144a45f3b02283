/*
 * Wraps one EffectChain and keeps beside it a table of values and one of texts, by link and index.
 * The constructor fills them from defaults and settings, Set and SetText write table and chain
 * together, and Draw brings back the changes plugins report. Names and OSC addresses resolve to a
 * ParameterRef, with which the other methods reach a parameter.
 */
#include "live/internal/LiveChain.h"

#include "live/control/OscAddress.h"
#include "render/Effects.h"

bool Controllable(const ParameterInfo& p) {
  return p.type != FF_TYPE_TEXT && p.type != FF_TYPE_EVENT && p.type != FF_TYPE_BUFFER && p.type != FF_TYPE_FILE;
}

LiveChain::LiveChain(const std::vector<std::string>& paths, const std::vector<Setting>& settings, Size size,
                     Tempo tempo, Isolate isolate, const Isolation& isolation)
    : plugins(paths) {
  constexpr InputLimit kLiveInputs{1, "live gives one"};
  chain = std::make_unique<EffectChain>(plugins, settings, kLiveInputs);
  chain->IsolatePlugins(isolate, isolation, tempo.fps);
  chain->BypassLostPlugins(true);  // the show goes on
  chain->Start(size.width, size.height, false, tempo);
  for (size_t link = 0; link < plugins.size(); ++link) {
    std::vector<float>& defaults = values.emplace_back();
    for (const ParameterInfo& p : PluginOf(link).Parameters()) defaults.push_back(p.defaultValue);
    // Both tables get a slot for every parameter, number or text, so one index serves both.
    texts.emplace_back(defaults.size());
  }
  // Settings are read after the defaults and so replace them; a numeric one counts with its start
  // value.
  for (const EffectChain::BoundSetting& b : chain->Settings()) {
    if (b.setting.eventFrame >= 0) continue;  // fired at its frame, as a button
    if (b.setting.numeric)
      values[b.link][b.index] = b.setting.start;
    else
      texts[b.link][b.index] = b.setting.text;
  }
}

void LiveChain::Set(ParameterRef p, float value) {
  // at() throws for an unknown link or index before the chain is touched.
  values.at(p.link).at(p.index) = value;
  chain->Set(p.link, p.index, value);
  chain->Call(p.link, [&](PluginInstance& instance) { instance.Set(p.index, value); });
}

std::optional<std::string> LiveChain::Display(ParameterRef p) {
  // Stays empty when Call does not run the function.
  std::optional<std::string> shown;
  chain->Call(p.link, [&](PluginInstance& instance) { shown = instance.Display(p.index); });
  return shown;
}

void LiveChain::SetText(ParameterRef p, const std::string& text) {
  texts.at(p.link).at(p.index) = text;
  chain->SetText(p.link, p.index, text);
}

void LiveChain::Fire(ParameterRef p, int frame) { chain->Fire(p.link, p.index, frame); }

RenderTarget& LiveChain::Draw(FFGLTextureStruct* input, int frame, int frames, float bpm) {
  chain->SetBpm(bpm);
  RenderTarget& target = chain->Draw(input, nullptr, frame, frames);
  // Values the plugins report as changed enter the table, so presets, query replies and later
  // ramps start from them.
  for (const ParameterChange& c : chain->PluginChanges()) values[c.effect][c.index] = c.value;
  return target;
}

std::optional<ParameterRef> LiveChain::Find(const std::string& name) const {
  std::vector<const Plugin*> all;
  for (size_t link = 0; link < Links(); ++link) all.push_back(&PluginOf(link));
  return FindNamed(all, name);
}

std::vector<PresetValues> LiveChain::PresetValuesOf() const {
  std::vector<PresetValues> all;
  for (size_t link = 0; link < Links(); ++link) all.push_back({PluginOf(link), values[link], Bypassed(link)});
  return all;
}

// Links count from 0 but names from 1, so link 1 gives "2:Radius". Link 0 needs no prefix, as a
// bare name means the first effect that has it.
std::string LiveChain::NameOf(ParameterRef p) const {
  const std::string& name = Parameter(p).name;
  return p.link == 0 ? name : std::to_string(p.link + 1) + ":" + name;
}

// The ramp flag is not looked at, so "/2/Radius" and "/2/Radius/ramp" give the same parameter. If
// OscName makes two names equal, the first in the plugin's order is taken.
std::optional<ParameterRef> LiveChain::Addressed(const std::string& address) const {
  const std::optional<ParameterAddress> parts = SplitAddress(address);
  if (!parts) return std::nullopt;
  const std::optional<size_t> link = Link(parts->effect);
  if (!link) return std::nullopt;
  for (const ParameterInfo& p : PluginOf(*link).Parameters())
    if (Controllable(p) && OscName(p.name) == parts->parameter) return ParameterRef{*link, p.index};
  return std::nullopt;
}

std::optional<size_t> LiveChain::Link(const std::string& effect) const {
  for (size_t link = 0; link < Links(); ++link)
    if (NamesEffect(effect, link, plugins[link])) return link;
  return std::nullopt;
}

// Effects are named by position, so two copies of one plugin keep distinct addresses.
AddressValues LiveChain::Addresses() const {
  AddressValues all;
  for (size_t link = 0; link < Links(); ++link)
    for (const ParameterInfo& p : PluginOf(link).Parameters())
      if (Controllable(p)) all.push_back({"/" + std::to_string(link + 1) + "/" + OscName(p.name), Value({link, p.index})});
  for (size_t link = 0; link < Links(); ++link)  // a lost plugin's link, with the frame (from 1) it was lost in
    if (Lost(link)) all.push_back({"/" + std::to_string(link + 1) + "/lost", LastLoss(link)->frame + 1.0f});
  return all;
}
