/*
 * Loads FFGL plugins and writes what they say of themselves to standard output, as aligned text or
 * as one JSON document. Info first gathers a PluginDescription through Describe, with the plugin,
 * a GL context and an instance alive just that long, and then formats the finished copy. List
 * walks the pack's effects twice, asking ApiOf for the version behind a path as it goes. Both
 * paths hold a PluginChatterToStderr around the plugin's life and let it go before printing,
 * because while it lives the results would go to standard error as well.
 */
#include "cli/Describe.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "core/Files.h"
#include "core/GlContext.h"
#include "core/Plugin.h"
#include "core/PluginProbe.h"
#include "render/Effects.h"

namespace {

using json = nlohmann::ordered_json;  // keys in the record's order

// Some plugins write lines on standard output when they start and stop GL;
// while one is loaded they go to standard error, so that standard output holds
// only the description (and stays valid JSON).
class PluginChatterToStderr {
 public:
  // The copy of the real standard output has to be taken before dup2 replaces it. The flush comes
  // first too, so that text already buffered by printf still reaches the old target.
  PluginChatterToStderr() : saved(dup(STDOUT_FILENO)) {
    std::fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
  }
  // Flushing before the switch back sends what the plugin left in stdio's buffer to standard
  // error; flushed later, it would land in the middle of the description.
  ~PluginChatterToStderr() {
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
  }
  // A copy would share the saved descriptor, and the second destructor would restore from one
  // already closed.
  PluginChatterToStderr(const PluginChatterToStderr&) = delete;
  PluginChatterToStderr& operator=(const PluginChatterToStderr&) = delete;

 private:
  int saved;
};

// A code outside the list becomes "other"; the JSON keeps the raw number beside it as typeCode.
const char* TypeName(FFUInt32 type) {
  switch (type) {
    case FF_TYPE_BOOLEAN: return "boolean";
    case FF_TYPE_EVENT: return "event";
    case FF_TYPE_RED: return "red";
    case FF_TYPE_GREEN: return "green";
    case FF_TYPE_BLUE: return "blue";
    case FF_TYPE_XPOS: return "x";
    case FF_TYPE_YPOS: return "y";
    case FF_TYPE_STANDARD: return "standard";
    case FF_TYPE_OPTION: return "option";
    case FF_TYPE_BUFFER: return "buffer";
    case FF_TYPE_INTEGER: return "integer";
    case FF_TYPE_FILE: return "file";
    case FF_TYPE_TEXT: return "text";
    case FF_TYPE_HUE: return "hue";
    case FF_TYPE_SATURATION: return "saturation";
    case FF_TYPE_BRIGHTNESS: return "brightness";
    case FF_TYPE_ALPHA: return "alpha";
    default: return "other";
  }
}

// FFGL 2 adds type 2, the mixer; to a 1.x plugin it means nothing.
const char* PluginTypeName(const PluginInformation& info) {
  if (info.type == FF_EFFECT) return "effect";
  if (info.type == FF_SOURCE) return "source";
  return info.type == FF_MIXER && info.apiMajor >= 2 ? "mixer" : "other";
}

// The float as the shortest decimal that reads back as it: 0.04, not 0.03999999910593033.
json Number(float value) {
  char text[32];
  *std::to_chars(text, text + sizeof text - 1, value).ptr = '\0';
  // nlohmann stores a float widened to double, which would print the long form. Going through text
  // gives the double nearest the short decimal: 0.04f becomes "0.04", then the double 0.04. A NaN
  // or infinity survives the trip and is dumped as null.
  return std::strtod(text, nullptr);
}

// Starting from json::array() makes a parameter without elements give [] rather than null.
json Options(const ParameterInfo& p) {
  json options = json::array();
  for (const OptionElement& e : p.elements) options.push_back({{"name", e.name}, {"value", Number(e.value)}});
  return options;
}

// Plugins' texts are bytes, not always UTF-8: bad bytes become U+FFFD rather than an exception.
void Print(const json& document) {
  std::printf("%s\n", document.dump(2, ' ', false, json::error_handler_t::replace).c_str());
}

// The API version of the plugin at path as it means it ("1.0", "2.1"); null
// when there is none to load.
json ApiOf(const std::string& path) {
  // A missing file is answered here, so an effect that is not built costs no load.
  if (!FileExists(path)) return nullptr;
  try {
    ProbePluginLoad(path);
    PluginChatterToStderr chatter;
    // The temporary Plugin is gone at the end of this statement, while the redirect still holds,
    // so lines it writes on unloading are diverted too.
    const PluginInformation info = Plugin(path).Information();
    return ApiVersionText(info.apiMajor, info.apiMinor);
  } catch (const PluginError&) {
    // Only PluginError turns into null; any other exception goes on to the caller.
    return nullptr;
  }
}

// A plugin as info shows it: its record, and its parameters as an instance
// shows them (display texts, and a 2.x plugin's display names, elements and
// visibility).
struct PluginDescription {
  std::string path;
  PluginInformation info;
  // Decides whether the text form prints a range.
  bool ffgl2 = false;
  std::vector<ParameterInfo> parameters;
  std::vector<std::optional<std::string>> displays;  // by index
};

// The order of the locals matters: they are destroyed in reverse, so the instance goes while its
// GL context is current, then the context, then the plugin, and the redirect last. An exception on
// the way unwinds in the same order and still restores standard output.
PluginDescription Describe(const std::string& path) {
  PluginChatterToStderr chatter;
  Plugin plugin(path);
  PluginDescription description{path, plugin.Information(), plugin.ApiMajor() == 2, {}, {}};
  GlContext context;
  Instance instance(plugin, 640, 360);
  description.parameters = instance.Parameters();
  // Filled in list order but read back as displays[p.index], so this relies on each parameter's
  // index being its position in the list.
  for (const ParameterInfo& p : description.parameters) description.displays.push_back(instance.Display(p.index));
  return description;
}

void PrintParameterLine(const PluginDescription& description, const ParameterInfo& p) {
  std::printf("  %5u  %-8s  %-8g  %-12s  \"%s\"", p.index, TypeName(p.type), p.defaultValue,
              description.displays[p.index].value_or("-").c_str(), p.name.c_str());
  if (p.displayName != p.name) std::printf("  shown as \"%s\"", p.displayName.c_str());
  if (description.ffgl2 && p.type != FF_TYPE_TEXT) std::printf("  range %g..%g", p.min, p.max);
  // The first element brings the heading and later ones a comma: "  options A = 0, B = 1". Without
  // elements nothing is printed.
  for (size_t e = 0; e < p.elements.size(); ++e)
    std::printf("%s%s = %g", e ? ", " : "  options ", p.elements[e].name.c_str(), p.elements[e].value);
  if (!p.group.empty()) std::printf("  group \"%s\"", p.group.c_str());
  if (!p.visible) std::printf("  hidden");
  std::printf("\n");
}

void PrintText(const PluginDescription& description) {
  const PluginInformation& info = description.info;
  std::printf("Plugin       %s\n", description.path.c_str());
  std::printf("ID           %s\n", info.id.c_str());
  std::printf("Name         %s\n", info.name.c_str());
  std::printf("Type         %s\n", PluginTypeName(info));
  std::printf("API version  %s\n", ApiVersionText(info.apiMajor, info.apiMinor).c_str());
  std::printf("Version      %s\n", VersionText(info.pluginMajor, info.pluginMinor).c_str());
  std::printf("Description  %s\n", info.description.c_str());
  std::printf("About        %s\n", info.about.c_str());
  if (description.parameters.empty()) {
    std::printf("\nNo parameters\n");
    return;
  }
  std::printf("\nParameters (%zu):\n  index  type      default   display       name\n", description.parameters.size());
  for (const ParameterInfo& p : description.parameters) PrintParameterLine(description, p);
}

// Both arms of the conditionals are wrapped as json because a null pointer and a string or number
// have no common type. A text parameter has no numeric default, so it gets null.
json ParameterJson(const PluginDescription& description, const ParameterInfo& p) {
  const std::optional<std::string>& display = description.displays[p.index];
  return {{"index", p.index},
          {"name", p.name},
          {"exactName", p.exactName},
          {"type", TypeName(p.type)},
          {"typeCode", p.type},
          {"default", p.type == FF_TYPE_TEXT ? json(nullptr) : Number(p.defaultValue)},
          {"display", display ? json(*display) : json(nullptr)},
          {"displayName", p.displayName},
          {"min", Number(p.min)},
          {"max", Number(p.max)},
          {"options", Options(p)},
          {"group", p.group},
          {"visible", p.visible}};
}

json AsJson(const PluginDescription& description) {
  const PluginInformation& info = description.info;
  json parameters = json::array();
  for (const ParameterInfo& p : description.parameters) parameters.push_back(ParameterJson(description, p));
  return {{"path", description.path},
          {"id", info.id},
          {"name", info.name},
          {"type", PluginTypeName(info)},
          {"typeCode", info.type},
          {"apiVersion", ApiVersionText(info.apiMajor, info.apiMinor)},
          {"apiMajor", info.apiMajor},
          {"apiMinor", info.apiMinor},
          {"version", VersionText(info.pluginMajor, info.pluginMinor)},
          {"description", info.description},
          {"about", info.about},
          {"parameters", parameters}};
}

}  // namespace

// Each effect's 1.5 plugin, built or not, then the 2.1 forms that are built.
void List(const std::string& folder, bool asJson) {
  json effects = json::array();
  auto add = [&](const std::string& name, const std::string& path) {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is kept.
    const std::string file = path.substr(path.rfind('/') + 1);
    const bool available = FileExists(path);
    if (!asJson) std::printf("  %-9s %-20s %s\n", name.c_str(), file.c_str(), available ? "available" : "not built");
    effects.push_back(
        {{"name", name}, {"file", file}, {"path", path}, {"available", available}, {"apiVersion", ApiOf(path)}});
  };
  if (!asJson) std::printf("Plugins in %s\n", folder.c_str());
  for (const Effect& e : Effects()) add(e.name, EffectPlugin(e.name, folder));
  bool first = true;
  for (const Effect& e : Effects()) {
    const std::string path = EffectPlugin(e.name + "2", folder);
    if (!FileExists(path)) continue;
    // exchange returns the old value and clears the flag, so the heading appears once, before the
    // first 2.1 form found, and not at all when none is built.
    if (!asJson && std::exchange(first, false)) std::printf("FFGL 2.1 forms in %s\n", Ffgl2Folder(folder).c_str());
    add(e.name + "2", path);
  }
  if (asJson) Print({{"folder", folder}, {"effects", effects}});
}

void Info(const std::string& path, bool asJson) {
  // Completes before any output, so a plugin that fails to load leaves standard output without
  // half a description.
  const PluginDescription description = Describe(path);
  if (asJson)
    Print(AsJson(description));
  else
    PrintText(description);
}
