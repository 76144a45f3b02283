/*
 * Turns settings into values bound to single plugin parameters, then draws each frame by passing
 * one picture through a row of FFGL plugins. The constructor loads the plugins and binds the
 * settings, Start gives each link its instance and target, and Draw needs both done. Within a Draw
 * the settings go out first, each link then draws from the picture of the link before it, and last
 * the plugins are asked what they changed. The settings list ties frames together: it is sent
 * again in order every frame, Set, SetText and Fire replace entries in it, and a plugin's own
 * changes are written back to it.
 */
#include "render/Chain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "ColourGroups.h"
#include "Effects.h"
#include "GlDefaults.h"
#include "PluginCrash.h"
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
  // FF_FAIL is the largest unsigned value, so without its own test a plugin that does not answer
  // would be refused below for needing too many inputs.
  if (minimum == FF_FAIL || minimum < 1) return 1;
  // It would read inputs that are not there.
  if (minimum > limit.most)
    throw PluginError(plugin.Path() + ": the effect needs " + std::to_string(minimum) + " inputs; " + limit.refusal);
  return minimum;
}

// For messages only: %g drops trailing zeros and keeps six significant digits, so 0.5 reads "0.5"
// and 1 reads "1".
std::string Shortest(float value) {
  char number[32];
  std::snprintf(number, sizeof number, "%g", value);
  return number;
}

// Tests both ends of a ramp but warns at most once, for the first end outside; the setting itself
// is left unchanged.
void WarnOutsideRange(const Plugin& plugin, const ParameterInfo& p, const Setting& s) {
  for (float value : {s.start, s.end})
    if (value < p.min || value > p.max) {
      const std::string range = plugin.ApiMajor() == 2
                                    ? "its range " + Shortest(p.min) + ".." + Shortest(p.max)
                                    : std::string("FFGL's 0..1 range for its parameters");
      Report(Message::kWarning, PluginStem(plugin.Path()) + ": \"" + p.name + "\" set to " + Shortest(value) +
                                    ", outside " + range + "; sent as given");
      return;
    }
}

// The value for an option: an element's by name, an element's own value, an
// element's by index, or any other number in the parameter's range as it is
// (the plugin chooses, as it does from the 1.x form of the same value).
float OptionValue(const Plugin& plugin, const ParameterInfo& p, const Setting& s) {
  // A ramp picks no single element, so it can match only by name and otherwise ends in the
  // UsageError.
  const bool number = s.numeric && s.start == s.end;
  std::string names;
  // Names and values are tried over the whole list before any index. With elements A = 1, B = 2
  // and C = 3, "1" gives A by value although B has index 1, and "0" matches no value and gives A
  // by index.
  for (const OptionElement& e : p.elements)
    if (e.name == s.text || (number && e.value == s.start)) return e.value;
  for (size_t e = 0; e < p.elements.size(); ++e) {
    if (number && s.start == static_cast<float>(e)) return p.elements[e].value;
    names += (names.empty() ? "\"" : ", \"") + p.elements[e].name + "\" = " + Shortest(p.elements[e].value);
  }
  if (number && s.start >= p.min && s.start <= p.max) return s.start;
  throw UsageError(plugin.Path() + ": \"" + p.name + "\" has no option \"" + s.text + "\" (give an element's name, " +
                   "value or index from 0: " + names + "; or a number in its range " + Shortest(p.min) + ".." +
                   Shortest(p.max) + ")");
}

// The plugin's colour group of this name, if it has one.
std::optional<ColourGroup> FindColourGroup(const Plugin& plugin, const std::string& name) {
  for (const ColourGroup& g : ColourGroups(plugin.Parameters()))
    if (g.name == name) return g;
  return std::nullopt;
}

// "r,g,b" or "r,g,b,a" from 0 to 1, or for red, green and blue hex "#rrggbb" /
// "#rrggbbaa" (the '#' may be left out).
std::vector<float> ColourChannels(const std::string& text, const ColourGroup& group) {
  // An empty result means the text is no colour for this group; Bind turns it into the UsageError.
  const size_t most = group.channels.size();
  std::vector<float> channels;
  const std::string hex = text[0] == '#' ? text.substr(1) : text;
  // Checking every digit first means std::stoi below cannot throw. "#ff8000" becomes 1, 128 / 255
  // (about 0.502) and 0. A comma is no hex digit, so a list of numbers does not end up here.
  if (!group.hsb && (hex.size() == 6 || hex.size() == 8) &&
      hex.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos) {
    for (size_t i = 0; i < hex.size(); i += 2) channels.push_back(std::stoi(hex.substr(i, 2), nullptr, 16) / 255.0f);
  } else {
    // The <= lets a trailing comma count as an empty last part, which is refused: in "1,0," the
    // third part starts at 4, the text's size. Without a further comma, from becomes size + 1 and
    // the loop ends. Empty text is refused the same way.
    for (size_t from = 0; from <= text.size();) {
      const size_t comma = std::min(text.find(',', from), text.size());
      const std::string part = text.substr(from, comma - from);
      char* end = nullptr;
      const float value = std::strtof(part.c_str(), &end);
      // Text left after the number is refused, and the negated range test also refuses the NaN
      // that strtof reads from "nan".
      if (part.empty() || *end != '\0' || !(value >= 0 && value <= 1)) return {};
      channels.push_back(value);
      from = comma + 1;
    }
  }
  // A fourth value is refused for a group of three channels; three values for a group of four
  // leave the fourth channel unset.
  return channels.size() >= 3 && channels.size() <= most ? channels : std::vector<float>{};
}

}  // namespace

EffectChain::EffectChain(const std::vector<std::string>& plugins, const std::vector<Setting>& wanted,
                         const InputLimit& limit) {
  std::map<std::string, std::shared_ptr<Plugin>> loaded;
  for (const std::string& path : plugins) {
    // A reference to the map's own slot, null for a path not met before, so filling it lets later
    // links with the same path share the Plugin.
    std::shared_ptr<Plugin>& plugin = loaded[path];
    if (!plugin) plugin = std::make_shared<Plugin>(path);
    links.emplace_back();
    links.back().plugin = plugin;
    links.back().inputs = InputCount(*plugin, limit);
  }
  // Binding waits until all links exist, because Bind searches the whole chain. One setting may
  // give several entries, one for each channel of a colour.
  for (const Setting& s : wanted)
    for (const BoundSetting& bound : Bind(s)) settings.push_back(bound);
}

EffectChain::~EffectChain() = default;

size_t EffectChain::Addressed(const std::string& effect) const {
  // The first match wins, so a plugin used twice is found by name at its first link; the position
  // reaches the other.
  for (size_t i = 0; i < links.size(); ++i)
    if (NamesEffect(effect, i, links[i].plugin->Path())) return i;
  return links.size();
}

// Finds the link first, then the parameter or colour group in it, and last checks the value
// against the parameter's type. A bad setting throws here, before anything is drawn.
std::vector<EffectChain::BoundSetting> EffectChain::Bind(const Setting& s) const {
  auto missing = [&](size_t link, const std::string& name) {
    const Plugin& plugin = *links[link].plugin;
    return UsageError(plugin.Path() + " has no parameter named \"" + name + "\" (" + ParameterList(plugin) + ")");
  };
  auto has = [&](size_t link, const std::string& name) {
    const Plugin& plugin = *links[link].plugin;
    return plugin.FindParameter(name).has_value() || FindColourGroup(plugin, name).has_value();
  };
  size_t link = s.effect.empty() ? links.size() : Addressed(s.effect);
  Setting setting = s;
  if (link < links.size()) {
    if (!has(link, setting.name)) throw missing(link, setting.name);
  } else {
    setting.effect.clear();  // a ':' that names no effect of the chain is part of the name
    // Built from s, which still has the prefix just cleared in setting.
    setting.name = FullName(s);
    link = 0;
    while (link < links.size() && !has(link, setting.name)) ++link;
    // With a single effect the message can list that plugin's parameters; a longer chain gets the
    // hint on addressing instead.
    if (link == links.size() && links.size() == 1) throw missing(0, setting.name);
    if (link == links.size())
      throw UsageError("no effect of the chain has a parameter named \"" + setting.name +
                       "\" (address one as \"EFFECT:Name=value\")");
  }
  const Plugin& plugin = *links[link].plugin;
  const std::optional<FFUInt32> index = plugin.FindParameter(setting.name);
  if (!index) {
    // The search above accepted the name as a parameter or a colour group, so once it is no
    // parameter the group exists. A parameter wins over a group of the same name.
    const ColourGroup group = *FindColourGroup(plugin, setting.name);
    const std::vector<float> channels = ColourChannels(setting.text, group);
    if (channels.empty())
      throw UsageError(plugin.Path() + ": \"" + setting.name + "\" is a colour: give " +
                       (group.hsb ? "\"h,s,b\" from 0 to 1" : "\"r,g,b\" from 0 to 1 or hex \"#rrggbb\"") +
                       ", not \"" + setting.text + "\"");
    std::vector<BoundSetting> bound;
    for (size_t c = 0; c < channels.size(); ++c) {
      const ParameterInfo& channel = plugin.Parameters()[group.channels[c]];
      const float value = FromUnit(channel, channels[c]);  // in the channel's own range
      bound.push_back({link, channel.index, {"", channel.name, value, value}});
    }
    return bound;
  }
  const ParameterInfo& parameter = plugin.Parameters()[*index];
  const bool event = parameter.type == FF_TYPE_EVENT;
  // A negative eventFrame means that no frame was given. Both mismatches are refused, since Send
  // tells events from values by this sign alone.
  if (event != (setting.eventFrame >= 0))
    throw UsageError(plugin.Path() + ": \"" + parameter.name + "\" " +
                     (event ? "is an event: fire it at a frame as \"" + parameter.name + "@FRAME\""
                            : "is not an event; give it a value as \"" + parameter.name + "=value\""));
  if (parameter.type == FF_TYPE_TEXT) {
    // Even a text such as "12" must reach the plugin through SetText, which Send chooses by this
    // flag.
    setting.numeric = false;
  } else if (parameter.type == FF_TYPE_OPTION) {
    // From here on an option is an ordinary fixed number; OptionValue has already judged it, so no
    // range warning follows.
    setting.start = setting.end = OptionValue(plugin, parameter, setting);
    setting.numeric = true;
  } else if (!event) {
    RequireNumbers(setting);
    WarnOutsideRange(plugin, parameter, setting);
  }
  return {{link, parameter.index, setting}};
}

void EffectChain::Set(size_t effect, FFUInt32 index, float value) {
  // Equal start and end make a fixed value, which TakeEvents may later overwrite. An effect
  // outside the chain throws before settings is touched.
  Replace({effect, index, {"", PluginOf(effect).Parameters().at(index).name, value, value}});
}

void EffectChain::SetText(size_t effect, FFUInt32 index, const std::string& text) {
  BoundSetting s{effect, index, {"", PluginOf(effect).Parameters().at(index).name, 0, 0}};
  s.setting.text = text;
  s.setting.numeric = false;
  Replace(s);
}

void EffectChain::Fire(size_t effect, FFUInt32 index, int frame) {
  BoundSetting s{effect, index, {"", PluginOf(effect).Parameters().at(index).name, 0, 0}};
  s.setting.numeric = false;
  // Settings count event frames from 1, callers from 0: firing at frame 3 stores 4.
  s.setting.eventFrame = frame + 1;
  Replace(s);
}

void EffectChain::Replace(BoundSetting s) {
  auto same = [&](const BoundSetting& old) { return old.link == s.link && old.index == s.index; };
  // Binding may have left several entries for one parameter; all of them go, or an old ramp or
  // event would still be sent each frame.
  settings.erase(std::remove_if(settings.begin(), settings.end(), same), settings.end());
  settings.push_back(std::move(s));
}

void EffectChain::SendSettings(int frame, int frames) {
  for (const BoundSetting& s : settings) {
    if (links[s.link].lost) continue;
    RunningPlugin running(links[s.link].plugin->Path(), frame + 1);
    Send(s, frame, frames);
  }
}

void EffectChain::Send(const BoundSetting& bound, int frame, int frames) {
  PluginInstance& instance = *links[bound.link].instance;
  const Setting& s = bound.setting;
  if (s.eventFrame >= 0) {  // pressed for its frame, released at the next, as a button
    // With eventFrame 4, frame 3 sends 1, frame 4 sends 0 and other frames send nothing.
    if (frame + 1 == s.eventFrame || frame == s.eventFrame) instance.Set(bound.index, frame + 1 == s.eventFrame ? 1 : 0);
  } else if (!s.numeric) {
    instance.SetText(bound.index, s.text);
  } else {
    const float value = SettingValue(s, frame, frames);
    // A ramp passes through fractions, so integer parameters get the nearest whole number: 2.4 is
    // sent as 2 and 2.5 as 3.
    const bool integer = links[bound.link].plugin->Parameters()[bound.index].type == FF_TYPE_INTEGER;
    instance.Set(bound.index, integer ? std::round(value) : value);
  }
}

bool EffectChain::NeedsSecondInput() const {
  for (const Link& link : links)
    if (link.inputs == 2) return true;
  return false;
}

void EffectChain::Start(int startWidth, int startHeight, bool powerOfTwoTextures, Tempo chosen) {
  tempo = chosen;
  width = startWidth;
  height = startHeight;
  powerOfTwoTargets = powerOfTwoTextures;
  for (Link& link : links) {
    link.instance = NewInstance(link);
    link.target = std::make_unique<RenderTarget>(width, height, powerOfTwoTextures);
    // DrawLink copies into this list through an iterator, so it must have its full length before
    // the first frame.
    link.textures.resize(link.inputs);
  }
}

void EffectChain::Resize(int newWidth, int newHeight) {
  width = newWidth;
  height = newHeight;
  for (size_t i = 0; i < links.size(); ++i) {
    Link& link = links[i];
    bool resized = false;  // a lost plugin starts at the new size when it restarts
    // The instance is replaced only if the call came back and the plugin did not take the new
    // size. A plugin lost during the call makes Guarded return false and keeps its old instance.
    if (!link.lost && Guarded(i, 0, [&] { resized = link.instance->Resize(width, height); }) && !resized) {
      link.instance.reset();  // deinstantiated before its successor starts
      link.instance = NewInstance(link);
    }
    // Lost links get a new target too, since their input is still copied into it.
    link.target = std::make_unique<RenderTarget>(width, height, powerOfTwoTargets);
  }
}

RenderTarget& EffectChain::Draw(FFGLTextureStruct* input, FFGLTextureStruct* second, int frame, int frames) {
  // Restarting comes before the settings, so that a new instance has its parameters before it
  // draws this frame.
  RestartLost(frame);
  SendSettings(frame, frames);
  FFGLTextureStruct* picture = input;
  for (size_t link = 0; link < links.size(); ++link) picture = DrawLink(link, picture, second, frame);
  ResetGlDefaults();  // for the host's read-back and next upload
  TakeEvents(frame);
  // The target stays the chain's own: the next Draw overwrites it and Resize destroys it.
  return *links.back().target;
}

// The link's picture: what its plugin drew, or its input when it is bypassed.
FFGLTextureStruct* EffectChain::DrawLink(size_t index, FFGLTextureStruct* picture, FFGLTextureStruct* second,
                                         int frame) {
  Link& link = links[index];
  // A bypassed link does not call its plugin at all, so it gets no Tick for the frame either.
  const bool drawn = !link.bypassed && Guarded(index, frame, [&] {
    RunningPlugin running(link.plugin->Path(), frame + 1);
    // The time comes from the frame number, not a clock: frame 45 at 30 fps is 1.5 s.
    link.instance->Tick(frame / tempo.fps, tempo.bpm);
    FFGLTextureStruct* offered[] = {picture, second};  // no allocation per frame
    // Copies nothing for a source, the picture for an effect and both for a mixer. offered has two
    // entries, the most that kRenderInputs lets a plugin need.
    std::copy(offered, offered + link.inputs, link.textures.begin());
    ResetGlDefaults();  // the clear too must not go through the last plugin's leftovers
    link.target->Clear();
    if (link.instance->Process(link.textures, link.target->Framebuffer()) != FF_SUCCESS)
      throw PluginError(link.plugin->Path() + ": the effect failed to draw frame " + std::to_string(frame));
  });
  // Also reached when the plugin was lost partway through drawing, so the GL state is reset again
  // and whatever the target holds is replaced. Copy dereferences picture, so a bypassed first
  // effect needs an input.
  if (!drawn) {
    ResetGlDefaults();
    if (link.inputs == 0)
      link.target->Clear();
    else
      link.target->Copy(*picture);
  }
  return link.target->Texture();
}

void EffectChain::TakeEvents(int frame) {
  // Cleared first, so that the list holds the changes of this Draw alone. Bypassed links are still
  // asked; lost ones are skipped.
  pluginChanges.clear();
  for (size_t link = 0; link < links.size(); ++link) {
    if (links[link].lost) continue;
    RunningPlugin running(links[link].plugin->Path(), frame + 1);
    Guarded(link, frame, [&] { TakeEvents(link); });
  }
}

void EffectChain::TakeEvents(size_t link) {
  PluginInstance& instance = *links[link].instance;
  for (FFUInt32 index : instance.TakeEvents()) {
    // Get reads a number, which a text parameter has none of to report.
    if (instance.Parameters()[index].type == FF_TYPE_TEXT) continue;
    const float value = instance.Get(index);
    // Without this the next SendSettings would undo the plugin's change: a setting fixed at 0.3
    // that the plugin moved to 0.7 is sent as 0.7 from the next frame on.
    for (BoundSetting& s : settings)
      if (s.link == link && s.index == index && s.setting.numeric && s.setting.start == s.setting.end)
        s.setting.start = s.setting.end = value;  // a ramp goes on as set
    // Reported whether or not a setting exists for the parameter.
    pluginChanges.push_back({link, index, value});
  }
}
