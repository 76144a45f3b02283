#include "live/Presets.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "render/Effects.h"

using Json = nlohmann::ordered_json;

namespace {

// The shortest decimal that reads back as this float, as a double for the JSON writer.
double ShortestDecimal(float value) {
  char text[32];
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
    if (std::strtof(text, nullptr) == value) break;
  }
  return std::strtod(text, nullptr);
}

Json Load(const std::string& file) {
  std::ifstream in(file);
  if (!in) throw UsageError("preset " + file + ": cannot be read");
  Json document = Json::parse(in, nullptr, false);
  if (document.is_discarded() || !document.is_object() || !document.contains("parameters") ||
      !document["parameters"].is_object() || !document.value("effect", Json()).is_string())
    throw UsageError("preset " + file + ": not a preset (a JSON object with \"effect\" and \"parameters\")");
  return document;
}

// A whole number from low to high under this key of an entry, or nothing when the key is absent.
std::optional<int> Whole(const Json& entry, const char* key, int low, int high, const std::string& where) {
  if (!entry.contains(key)) return std::nullopt;
  const Json& value = entry[key];
  if (!value.is_number_integer() || value.get<long long>() < low || value.get<long long>() > high)
    throw UsageError(where + ": \"" + key + "\" must be a whole number from " + std::to_string(low) + " to " +
                     std::to_string(high));
  return value.get<int>();
}

bool Flag(const Json& entry, const char* key, const std::string& where) {
  if (!entry.contains(key)) return false;
  if (!entry[key].is_boolean()) throw UsageError(where + ": \"" + key + "\" must be true or false");
  return entry[key].get<bool>();
}

std::vector<MidiMapping> ReadMappings(const Json& list, const Plugin& plugin, const std::string& file) {
  if (!list.is_array()) throw UsageError("preset " + file + ": \"mappings\" must be a list");
  std::vector<MidiMapping> mappings;
  for (const Json& entry : list) {
    std::string where = "preset " + file + ": mapping " + std::to_string(mappings.size() + 1);
    if (!entry.is_object() || !entry.value("parameter", Json()).is_string())
      throw UsageError(where + " needs \"parameter\", the name of one");
    std::string name = entry["parameter"].get<std::string>();
    if (!plugin.FindParameter(name)) throw UsageError(where + ": no parameter named \"" + name + "\"");
    std::optional<int> cc = Whole(entry, "cc", 0, 127, where), note = Whole(entry, "note", 0, 127, where);
    if (cc.has_value() == note.has_value()) throw UsageError(where + " needs either \"cc\" or \"note\"");
    std::optional<int> channel = Whole(entry, "channel", 1, 16, where);
    bool fine = Flag(entry, "fine", where);
    if (fine && !(cc && *cc < 32)) throw UsageError(where + ": \"fine\" (14-bit) pairs control changes 0 to 31");
    mappings.push_back({name, channel.value_or(1) - 1, note.has_value(), cc.value_or(note.value_or(0)), fine,
                        Flag(entry, "smooth", where)});
  }
  return mappings;
}

}  // namespace

Preset ReadPreset(const std::string& file, const std::vector<std::string>& plugins) {
  Json document = Load(file);
  std::string effect = document["effect"].get<std::string>();
  auto named = std::find_if(plugins.begin(), plugins.end(), [&](const std::string& p) { return PluginStem(p) == effect; });
  if (named == plugins.end()) throw UsageError("preset " + file + " is for " + effect + ", not " + PluginStem(plugins[0]));
  Plugin plugin(*named);
  Preset preset{*named, {}, std::nullopt};
  for (const auto& [name, value] : document["parameters"].items()) {
    const std::optional<FFUInt32> found = plugin.FindParameter(name);
    if (!found) throw UsageError("preset " + file + ": " + effect + " has no parameter named \"" + name + "\"");
    const FFUInt32 index = *found;
    const bool isBoolean = plugin.Parameters()[index].type == FF_TYPE_BOOLEAN;
    const bool isSwitch = isBoolean && value.is_boolean();
    if (!isSwitch && !(value.is_number() && std::fabs(value.get<double>()) <= FLT_MAX))  // no nan, nothing past float
      throw UsageError("preset " + file + ": \"" + name + "\" has the value " + value.dump() + "; it must be a number" +
                       (isBoolean ? ", true or false" : ""));
    float number = isSwitch ? (value.get<bool>() ? 1.0f : 0.0f) : value.get<float>();
    preset.settings.push_back({"", name, number, number});
  }
  if (document.contains("mappings")) preset.mappings = ReadMappings(document["mappings"], plugin, file);
  return preset;
}

void WritePreset(const std::string& file, const Plugin& plugin, const std::vector<float>& values,
                 const std::vector<MidiMapping>& mappings) {
  Json parameters = Json::object();
  for (const ParameterInfo& p : plugin.Parameters()) {
    if (p.type == FF_TYPE_TEXT) continue;
    float value = values.at(p.index);
    if (p.type == FF_TYPE_BOOLEAN)
      parameters[p.name] = value > 0.5f;
    else
      parameters[p.name] = ShortestDecimal(value);
  }
  Json document = {{"effect", PluginStem(plugin.Path())}, {"parameters", parameters}};
  if (!mappings.empty()) {
    Json list = Json::array();
    for (const MidiMapping& m : mappings) {
      Json entry = {{"parameter", m.parameter}, {"channel", m.channel + 1}, {m.note ? "note" : "cc", m.number}};
      if (m.fine) entry["fine"] = true;
      entry["smooth"] = m.smooth;
      list.push_back(entry);
    }
    document["mappings"] = list;
  }
  std::filesystem::path path(file);
  std::error_code ignored;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
  std::ofstream out(file);
  out << document.dump(2) << "\n";
  if (!out.flush()) throw UsageError("preset " + file + ": cannot be written");
}
