#include "Describe.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "Effects.h"
#include "GlContext.h"
#include "Plugin.h"

namespace {

using json = nlohmann::ordered_json;  // keys in the record's order

// Some plugins write lines on standard output when they start and stop GL;
// while one is loaded they go to standard error, so that standard output holds
// only the description (and stays valid JSON).
class PluginChatterToStderr {
 public:
  PluginChatterToStderr() : saved(dup(STDOUT_FILENO)) {
    std::fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
  }
  ~PluginChatterToStderr() {
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
  }
  PluginChatterToStderr(const PluginChatterToStderr&) = delete;
  PluginChatterToStderr& operator=(const PluginChatterToStderr&) = delete;

 private:
  int saved;
};

const char* TypeName(FFUInt32 type) {
  switch (type) {
    case FF_TYPE_BOOLEAN: return "boolean";
    case FF_TYPE_STANDARD: return "standard";
    case FF_TYPE_TEXT: return "text";
    default: return "other";
  }
}

const char* PluginTypeName(FFUInt32 type) { return type == FF_EFFECT ? "effect" : type == FF_SOURCE ? "source" : "other"; }

// The float as the shortest decimal that reads back as it: 0.04, not 0.03999999910593033.
json Number(float value) {
  char text[32];
  *std::to_chars(text, text + sizeof text - 1, value).ptr = '\0';
  return std::strtod(text, nullptr);
}

// Plugins' texts are bytes, not always UTF-8: bad bytes become U+FFFD rather than an exception.
void Print(const json& document) {
  std::printf("%s\n", document.dump(2, ' ', false, json::error_handler_t::replace).c_str());
}

}  // namespace

void List(const std::string& folder, bool asJson) {
  json effects = json::array();
  if (!asJson) std::printf("Plugins in %s\n", folder.c_str());
  for (const Effect& e : Effects()) {
    const std::string path = folder + "/" + e.file;
    const bool available = FileExists(path);
    if (!asJson)
      std::printf("  %-9s %-20s %s\n", e.name.c_str(), e.file.c_str(), available ? "available" : "not built");
    effects.push_back({{"name", e.name}, {"file", e.file}, {"path", path}, {"available", available}});
  }
  if (asJson) Print({{"folder", folder}, {"effects", effects}});
}

void Info(const std::string& path, bool asJson) {
  std::optional<PluginChatterToStderr> chatter(std::in_place);
  Plugin plugin(path);
  const PluginInformation info = plugin.Information();
  const std::string api = VersionText(info.apiMajor, info.apiMinor);
  const std::string version = VersionText(info.pluginMajor, info.pluginMinor);
  std::vector<std::optional<std::string>> displays;
  {
    GlContext context;
    Instance instance(plugin, 640, 360);
    for (const ParameterInfo& p : plugin.Parameters()) displays.push_back(instance.Display(p.index));
  }
  chatter.reset();
  if (!asJson) {
    std::printf("Plugin       %s\n", path.c_str());
    std::printf("ID           %s\n", info.id.c_str());
    std::printf("Name         %s\n", info.name.c_str());
    std::printf("Type         %s\n", PluginTypeName(info.type));
    std::printf("API version  %s\n", api.c_str());
    std::printf("Version      %s\n", version.c_str());
    std::printf("Description  %s\n", info.description.c_str());
    std::printf("About        %s\n", info.about.c_str());
    std::printf("\nParameters (%zu):\n  index  type      default   display       name\n", plugin.Parameters().size());
    for (const ParameterInfo& p : plugin.Parameters())
      std::printf("  %5u  %-8s  %-8g  %-12s  \"%s\"\n", p.index, TypeName(p.type), p.defaultValue,
                  displays[p.index].value_or("-").c_str(), p.name.c_str());
    return;
  }
  json parameters = json::array();
  for (const ParameterInfo& p : plugin.Parameters()) {
    const std::optional<std::string>& display = displays[p.index];
    parameters.push_back({{"index", p.index},
                          {"name", p.name},
                          {"exactName", p.exactName},
                          {"type", TypeName(p.type)},
                          {"typeCode", p.type},
                          {"default", p.type == FF_TYPE_TEXT ? json(nullptr) : Number(p.defaultValue)},
                          {"display", display ? json(*display) : json(nullptr)}});
  }
  Print({{"path", path},
         {"id", info.id},
         {"name", info.name},
         {"type", PluginTypeName(info.type)},
         {"typeCode", info.type},
         {"apiVersion", api},
         {"apiMajor", info.apiMajor},
         {"apiMinor", info.apiMinor},
         {"version", version},
         {"description", info.description},
         {"about", info.about},
         {"parameters", parameters}});
}
