/*
 * Reads and writes presets as JSON, checking a document fully before a caller sees it. ReadPreset
 * parses the file, matches its effects to the chain by plugin stem, loads those plugins to check
 * each parameter name and value, and then checks the mappings against them. WritePreset goes the
 * other way from current values. Channels count from 1 in the file and from 0 in memory, and
 * positions in a chain are shifted likewise in names such as "2:Name". Bad input ends in a
 * UsageError that names the file.
 */
#include "live/Presets.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "render/Effects.h"

using Json = nlohmann::ordered_json;

namespace {

// The shortest decimal that reads back as this float, as a double for the JSON writer.
double ShortestDecimal(float value) {
  char text[32];
  // Nine significant digits are enough to restore a finite float, so the loop ends on a match at
  // the latest there. For 0.1f one digit already does, and the file gets 0.1 instead of
  // 0.10000000149011612.
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
    if (std::strtof(text, nullptr) == value) break;
  }
  return std::strtod(text, nullptr);
}

// An object with "effect", a name, and "parameters", an object.
bool IsEffect(const Json& entry) {
  // The order matters: indexing a const object by a key it lacks is not allowed, so contains()
  // comes first. A missing "effect" yields null, which is not a string.
  return entry.is_object() && entry.contains("parameters") && entry["parameters"].is_object() &&
         entry.value("effect", Json()).is_string();
}

bool IsChain(const Json& document) {
  if (!document.is_object() || !document.contains("chain")) return false;
  const Json& chain = document["chain"];
  // An empty list is refused because all_of would accept it, so a chain that passes has at least
  // one entry.
  return chain.is_array() && !chain.empty() && std::all_of(chain.begin(), chain.end(), IsEffect);
}

Json Load(const std::string& file) {
  std::ifstream in(file);
  if (!in) throw UsageError("preset " + file + ": cannot be read");
  // With exceptions turned off, a syntax error comes back as a discarded value and gets the same
  // message as a document of the wrong shape.
  Json document = Json::parse(in, nullptr, false);
  if (document.is_discarded() || !(IsEffect(document) || IsChain(document)))
    throw UsageError("preset " + file + ": not a preset (a JSON object with \"effect\" and \"parameters\")");
  return document;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// A whole number from low to high under this key of an entry, or nothing when the key is absent.
std::optional<int> Whole(const Json& entry, const char* key, int low, int high, const std::string& where) {
  if (!entry.contains(key)) return std::nullopt;
  const Json& value = entry[key];
  // The range is tested as long long before narrowing to int; otherwise 4294967303 would wrap to 7
  // and pass. A value written as 7.0 is refused too, since JSON reads it as floating point.
  if (!value.is_number_integer() || value.get<long long>() < low || value.get<long long>() > high)
    throw UsageError(where + ": \"" + key + "\" must be a whole number from " + std::to_string(low) + " to " +
                     std::to_string(high));
  return value.get<int>();
}

bool Flag(const Json& entry, const char* key, const std::string& where) {
  // An absent key means false, but a present one has to be a boolean: 1 does not count as true.
  if (!entry.contains(key)) return false;
  if (!entry[key].is_boolean()) throw UsageError(where + ": \"" + key + "\" must be true or false");
  return entry[key].get<bool>();
}

std::vector<MidiMapping> ReadMappings(const Json& list, const std::vector<const Plugin*>& chain,
                                      const std::string& file) {
  if (!list.is_array()) throw UsageError("preset " + file + ": \"mappings\" must be a list");
  std::vector<MidiMapping> mappings;
  for (const Json& entry : list) {
    // Each pass adds one mapping or throws, so the size plus one is the number of the current
    // entry, counted from 1.
    std::string where = "preset " + file + ": mapping " + std::to_string(mappings.size() + 1);
    if (!entry.is_object() || !entry.value("parameter", Json()).is_string())
      throw UsageError(where + " needs \"parameter\", the name of one");
    std::string name = entry["parameter"].get<std::string>();
    if (!FindNamed(chain, name)) throw UsageError(where + ": no parameter named \"" + name + "\"");
    std::optional<int> cc = Whole(entry, "cc", 0, 127, where), note = Whole(entry, "note", 0, 127, where);
    // Equal answers mean both keys or neither, and each of those is refused. After this exactly
    // one of the two holds a value.
    if (cc.has_value() == note.has_value()) throw UsageError(where + " needs either \"cc\" or \"note\"");
    std::optional<int> channel = Whole(entry, "channel", 1, 16, where);
    bool fine = Flag(entry, "fine", where);
    // The low half of a 14-bit control arrives on the number 32 above its high half, so 7 pairs
    // with 39 and only 0 to 31 can lead a pair.
    if (fine && !(cc && *cc < 32)) throw UsageError(where + ": \"fine\" (14-bit) pairs control changes 0 to 31");
    // Channel 10 in the file is stored as 9, and an absent channel as 0. The number comes from
    // whichever of cc and note was given.
    mappings.push_back({name, channel.value_or(1) - 1, note.has_value(), cc.value_or(note.value_or(0)), fine,
                        Flag(entry, "smooth", where)});
  }
  return mappings;
}

// One effect's entry, for the plugin at this link of the chain.
PresetEffect ReadEffect(const Json& entry, const Plugin& plugin, size_t link, const std::string& file) {
  const std::string effect = entry["effect"].get<std::string>();
  PresetEffect read{plugin.Path(), link, {}, Flag(entry, "bypassed", "preset " + file)};
  for (const auto& [name, value] : entry["parameters"].items()) {
    const std::optional<FFUInt32> found = plugin.FindParameter(name);
    if (!found) throw UsageError("preset " + file + ": " + effect + " has no parameter named \"" + name + "\"");
    // Only a boolean parameter may take true or false; numbers are accepted for it as well, so
    // both spellings of a switch load.
    const bool isBoolean = plugin.Parameters()[*found].type == FF_TYPE_BOOLEAN;
    const bool isSwitch = isBoolean && value.is_boolean();
    if (!isSwitch && !(value.is_number() && std::fabs(value.get<double>()) <= FLT_MAX))  // no nan, nothing past float
      throw UsageError("preset " + file + ": \"" + name + "\" has the value " + value.dump() + "; it must be a number" +
                       (isBoolean ? ", true or false" : ""));
    const float number = isSwitch ? (value.get<bool>() ? 1.0f : 0.0f) : value.get<float>();
    // The first field stays empty because the position in the chain is added later, by
    // Preset::Settings. Start and end are equal, so the value holds still.
    read.settings.push_back({"", name, number, number});
  }
  return read;
}

// The links of the chain the document is for: every link for a chain's, the
// first with the stem it names for one effect's.
std::vector<size_t> LinksFor(const Json& document, const std::vector<std::string>& plugins, const std::string& file) {
  std::vector<std::string> stems, named;
  for (const std::string& p : plugins) stems.push_back(PluginStem(p));
  if (!IsChain(document)) {
    const std::string effect = document["effect"].get<std::string>();
    const auto found = std::find(stems.begin(), stems.end(), effect);
    if (found == stems.end()) throw UsageError("preset " + file + " is for " + effect + ", not " + stems[0]);
    // When two plugins share a stem the earlier one is taken: in a chain A, B, B a preset for B
    // gives link 1.
    return {static_cast<size_t>(found - stems.begin())};
  }
  for (const Json& entry : document["chain"]) named.push_back(entry["effect"].get<std::string>());
  // Comparing the whole vectors demands the same effects, in the same order and number, so a
  // preset for A, B does not fit B, A or A, B, C.
  if (named != stems) throw UsageError("preset " + file + " is for " + Joined(named) + ", not " + Joined(stems));
  std::vector<size_t> links(plugins.size());
  for (size_t link = 0; link < links.size(); ++link) links[link] = link;
  return links;
}

Json EffectJson(const PresetValues& effect) {
  Json parameters = Json::object();
  for (const ParameterInfo& p : effect.plugin.Parameters()) {
    if (p.type == FF_TYPE_TEXT) continue;
    // Values are looked up by the parameter's index, not by the loop's position, and at() throws
    // if the vector is too short for it.
    const float value = effect.values.at(p.index);
    if (p.type == FF_TYPE_BOOLEAN)
      parameters[p.name] = value > 0.5f;
    else
      parameters[p.name] = ShortestDecimal(value);
  }
  Json entry = {{"effect", PluginStem(effect.plugin.Path())}, {"parameters", parameters}};
  // Written only when true, which suits Flag, as it reads an absent key as false.
  if (effect.bypassed) entry["bypassed"] = true;
  return entry;
}

Json MappingsJson(const std::vector<MidiMapping>& mappings) {
  Json list = Json::array();
  for (const MidiMapping& m : mappings) {
    // Undoes the shift made in ReadMappings, so channel 9 is written as 10. The key itself, "note"
    // or "cc", tells the two kinds apart on reading.
    Json entry = {{"parameter", m.parameter}, {"channel", m.channel + 1}, {m.note ? "note" : "cc", m.number}};
    if (m.fine) entry["fine"] = true;
    entry["smooth"] = m.smooth;
    list.push_back(entry);
  }
  return list;
}

}  // namespace

std::optional<ParameterRef> FindNamed(const std::vector<const Plugin*>& chain, const std::string& name) {
  const size_t colon = name.find(':');
  char* end = nullptr;
  const unsigned long position = colon == std::string::npos ? 0 : std::strtoul(name.c_str(), &end, 10);
  // The digits have to run right up to the colon, so "2x:Red" is no position. In a chain of two,
  // "2:Red" looks in chain[1]. If that finds nothing, the whole text is tried as a plain name
  // below, which lets a parameter whose own name holds a colon be found.
  if (position >= 1 && position <= chain.size() && end == name.c_str() + colon)
    if (const std::optional<FFUInt32> index = chain[position - 1]->FindParameter(name.substr(colon + 1)))
      return ParameterRef{position - 1, *index};
  for (size_t link = 0; link < chain.size(); ++link)
    if (const std::optional<FFUInt32> index = chain[link]->FindParameter(name)) return ParameterRef{link, *index};
  return std::nullopt;
}

std::vector<Setting> Preset::Settings() const {
  // Links count from 0 and addresses from 1, so a setting of link 1 is addressed to "2".
  std::vector<Setting> all;
  for (const PresetEffect& e : effects)
    for (const Setting& s : e.settings) all.push_back({std::to_string(e.link + 1), s.name, s.start, s.end});
  return all;
}

std::vector<size_t> Preset::Bypassed() const {
  std::vector<size_t> links;
  for (const PresetEffect& e : effects)
    if (e.bypassed) links.push_back(e.link);
  return links;
}

Preset ReadPreset(const std::string& file, const std::vector<std::string>& plugins) {
  const Json document = Load(file);
  const std::vector<size_t> links = LinksFor(document, plugins, file);
  // Owns the plugins while chain points at them. Holding them by unique_ptr keeps those addresses
  // steady as the vector grows. They are unloaded on return, which is why the preset keeps paths
  // and names but no pointers.
  std::vector<std::unique_ptr<Plugin>> loaded;
  std::vector<const Plugin*> chain;
  Preset preset;
  for (size_t e = 0; e < links.size(); ++e) {
    // Here e counts the document's entries and links[e] the plugins; they differ when a one-effect
    // preset fits a later plugin.
    chain.push_back(loaded.emplace_back(std::make_unique<Plugin>(plugins[links[e]])).get());
    preset.effects.push_back(ReadEffect(IsChain(document) ? document["chain"][e] : document, *chain.back(), links[e], file));
  }
  // An empty list in the file still sets the optional, so it can be told apart from a preset
  // without the key.
  if (document.contains("mappings")) preset.mappings = ReadMappings(document["mappings"], chain, file);
  return preset;
}

void WritePreset(const std::string& file, const std::vector<PresetValues>& chain,
                 const std::vector<MidiMapping>& mappings) {
  Json document;
  // A lone bypassed effect takes the chain form too.
  if (chain.size() == 1 && !chain[0].bypassed) {
    document = EffectJson(chain[0]);
  } else {
    document["chain"] = Json::array();
    for (const PresetValues& effect : chain) document["chain"].push_back(EffectJson(effect));
  }
  if (!mappings.empty()) document["mappings"] = MappingsJson(mappings);
  std::filesystem::path path(file);
  // A folder that cannot be made is not reported here, because opening the file in it then fails
  // and the check after writing throws.
  std::error_code ignored;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
  std::ofstream out(file);
  out << document.dump(2) << "\n";
  // Flushing first brings out errors of buffered writes, such as a full disk, while they can still
  // be thrown. A file that never opened fails here as well.
  if (!out.flush()) throw UsageError("preset " + file + ": cannot be written");
}
