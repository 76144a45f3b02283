#include "Presets.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "Effects.h"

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

}  // namespace

Preset ReadPreset(const std::string& file, const std::vector<std::string>& plugins) {
  Json document = Load(file);
  std::string effect = document["effect"].get<std::string>();
  auto named = std::find_if(plugins.begin(), plugins.end(), [&](const std::string& p) { return PluginStem(p) == effect; });
  if (named == plugins.end()) throw UsageError("preset " + file + " is for " + effect + ", not " + PluginStem(plugins[0]));
  Plugin plugin(*named);
  Preset preset{*named, {}};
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
  return preset;
}

void WritePreset(const std::string& file, const Plugin& plugin, const std::vector<float>& values) {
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
  std::filesystem::path path(file);
  std::error_code ignored;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
  std::ofstream out(file);
  out << document.dump(2) << "\n";
  if (!out.flush()) throw UsageError("preset " + file + ": cannot be written");
}
