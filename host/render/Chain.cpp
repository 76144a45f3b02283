#include "Chain.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "Effects.h"
#include "GlDefaults.h"
#include "Report.h"

namespace {

std::string ParameterList(const Plugin& plugin) {
  std::string names;
  for (const ParameterInfo& p : plugin.Parameters()) names += (names.empty() ? "\"" : ", \"") + p.name + "\"";
  return names.empty() ? "it has none" : "its parameters: " + names;
}

// How many input textures a plugin draws from: none for a source, else its minimum, at least one.
FFUInt32 InputCount(const Plugin& plugin, const InputLimit& limit) {
  if (plugin.Information().type == FF_SOURCE) return 0;
  FFUInt32 minimum = plugin.Capability(FF_CAP_MINIMUMINPUTFRAMES);
  if (minimum == FF_FAIL || minimum < 1) return 1;
  // It would read inputs that are not there.
  if (minimum > limit.most)
    throw PluginError(plugin.Path() + ": the effect needs " + std::to_string(minimum) + " inputs; " + limit.refusal);
  return minimum;
}

void WarnOutsideRange(const Plugin& plugin, const ParameterInfo& p, const Setting& s) {
  for (float value : {s.start, s.end})
    if (value < 0 || value > 1) {
      char number[32];
      std::snprintf(number, sizeof number, "%g", value);
      Report(Message::kWarning, PluginStem(plugin.Path()) + ": \"" + p.name + "\" set to " + number +
                                    ", outside FFGL's 0..1 range for its parameters; sent as given");
      return;
    }
}

}  // namespace

EffectChain::EffectChain(const std::vector<std::string>& plugins, const std::vector<Setting>& wanted,
                         const InputLimit& limit) {
  std::map<std::string, std::shared_ptr<Plugin>> loaded;
  for (const std::string& path : plugins) {
    std::shared_ptr<Plugin>& plugin = loaded[path];
    if (!plugin) plugin = std::make_shared<Plugin>(path);
    links.push_back({plugin, InputCount(*plugin, limit), nullptr, nullptr, {}});
  }
  for (const Setting& s : wanted) settings.push_back(Bind(s));
}

EffectChain::~EffectChain() = default;

size_t EffectChain::Addressed(const std::string& effect) const {
  for (size_t i = 0; i < links.size(); ++i)
    if (NamesEffect(effect, i, links[i].plugin->Path())) return i;
  return links.size();
}

EffectChain::BoundSetting EffectChain::Bind(const Setting& s) const {
  auto missing = [&](size_t link, const std::string& name) {
    const Plugin& plugin = *links[link].plugin;
    return UsageError(plugin.Path() + " has no parameter named \"" + name + "\" (" + ParameterList(plugin) + ")");
  };
  auto has = [&](size_t link, const std::string& name) { return links[link].plugin->FindParameter(name).has_value(); };
  size_t link = s.effect.empty() ? links.size() : Addressed(s.effect);
  Setting setting = s;
  if (link < links.size()) {
    if (!has(link, setting.name)) throw missing(link, setting.name);
  } else {
    setting = {"", FullName(s), s.start, s.end};  // a ':' that names no effect of the chain is part of the name
    link = 0;
    while (link < links.size() && !has(link, setting.name)) ++link;
    if (link == links.size() && links.size() == 1) throw missing(0, setting.name);
    if (link == links.size())
      throw UsageError("no effect of the chain has a parameter named \"" + setting.name +
                       "\" (address one as \"EFFECT:Name=value\")");
  }
  const Plugin& plugin = *links[link].plugin;
  const ParameterInfo& parameter = plugin.Parameters()[*plugin.FindParameter(setting.name)];
  // The plugin would take the number for a pointer to characters.
  if (parameter.type == FF_TYPE_TEXT)
    throw UsageError(plugin.Path() + ": \"" + parameter.name + "\" is a text parameter; --set gives numbers only");
  WarnOutsideRange(plugin, parameter, setting);
  return {link, parameter.index, setting};
}

void EffectChain::Set(size_t effect, FFUInt32 index, float value) {
  auto same = [&](const BoundSetting& s) { return s.link == effect && s.index == index; };
  settings.erase(std::remove_if(settings.begin(), settings.end(), same), settings.end());
  settings.push_back({effect, index, {"", PluginOf(effect).Parameters().at(index).name, value, value}});
}

bool EffectChain::NeedsSecondInput() const {
  for (const Link& link : links)
    if (link.inputs == 2) return true;
  return false;
}

void EffectChain::Start(int width, int height, bool powerOfTwoTextures) {
  for (Link& link : links) {
    link.instance = std::make_unique<Instance>(*link.plugin, width, height);
    link.target = std::make_unique<RenderTarget>(width, height, powerOfTwoTextures);
    link.textures.resize(link.inputs);
  }
}

RenderTarget& EffectChain::Draw(FFGLTextureStruct* input, FFGLTextureStruct* second, int frame, int frames) {
  for (const BoundSetting& s : settings)
    links[s.link].instance->Set(s.index, SettingValue(s.setting, frame, frames));
  FFGLTextureStruct* picture = input;
  for (Link& link : links) {
    FFGLTextureStruct* offered[] = {picture, second};  // no allocation per frame
    std::copy(offered, offered + link.inputs, link.textures.begin());
    ResetGlDefaults();  // the clear too must not go through the last plugin's leftovers
    link.target->Clear();
    if (link.instance->Process(link.textures, link.target->Framebuffer()) != FF_SUCCESS)
      throw PluginError(link.plugin->Path() + ": the effect failed to draw frame " + std::to_string(frame));
    picture = link.target->Texture();
  }
  ResetGlDefaults();  // for the host's read-back and next upload
  return *links.back().target;
}
