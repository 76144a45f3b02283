#include "cli/CheckCommand.h"

#include <algorithm>
#include <fstream>

#include "cli/CheckReport.h"
#include "check/CheckChild.h"
#include "core/Exports.h"
#include "core/Types.h"
#include "render/Effects.h"

namespace {

// A Windows executable or DLL starts with "MZ".
bool IsWindowsImage(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  char magic[2] = {};
  return file.read(magic, 2) && magic[0] == 'M' && magic[1] == 'Z';
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

std::vector<std::string> SelectedGroups(const CheckCommand& command) {
  for (const std::string& g : command.only) if (!IsCheckGroup(g)) throw UsageError("no check group \"" + g + "\"");
  for (const std::string& g : command.skip) if (!IsCheckGroup(g)) throw UsageError("no check group \"" + g + "\"");
  std::vector<std::string> groups;
  for (const std::string& g : CheckGroupNames())
    if ((command.only.empty() || Contains(command.only, g)) && !Contains(command.skip, g)) groups.push_back(g);
  return groups;
}

// The plugin file a name stands for; refuses what is not a plugin at all,
// reading the file without running any of its code.
std::string PluginFile(const std::string& name, const std::string& folder) {
  const std::string path = FileExists(name) ? name : EffectPlugin(name, folder);
  if (path.empty() || !FileExists(path)) throw UsageError("no plugin file or effect \"" + name + "\"");
  const std::optional<std::vector<std::string>> exports = ElfExports(path);
  if (!exports && IsWindowsImage(path))
    throw UsageError(path + " is a Windows DLL: check takes Linux plugins (.so); the pack's DLLs are checked under "
                            "Wine by scripts/test-windows");
  if (!exports) throw UsageError(path + " is not a plugin: not a 64-bit ELF shared library");
  if (!Contains(*exports, "plugMain")) throw UsageError(path + " is not an FFGL plugin: it exports no plugMain");
  return path;
}

void CheckPlugin(const std::string& path, const std::vector<std::string>& groups, const CheckCommand& command,
                 CheckReport& report) {
  report.StartPlugin(path);
  bool starts = true;
  for (const std::string& group : groups) {
    if (!starts) {
      report.Add({group, "all", CheckStatus::kSkip, "the plugin does not start", {}});
      continue;
    }
    if (command.inProcess)
      RunCheckGroup(group, path, command.options);
    else
      RunCheckGroupInChild(group, path, command.options, command.hangSeconds);
    starts = !report.Failed("load", "opens");
  }
  report.EndPlugin();
}

}  // namespace

int RunCheckCommand(const CheckCommand& command, const std::string& pluginFolder) {
  const std::vector<std::string> groups = SelectedGroups(command);
  std::vector<std::string> paths;
  for (const std::string& name : command.plugins) paths.push_back(PluginFile(name, pluginFolder));
  CheckReport report(command.json, command.options.seed, command.options.strictness);
  const CheckReporter before = SetCheckReporter([&](const CheckRecord& check) { report.Add(check); });
  for (const std::string& path : paths) CheckPlugin(path, groups, command, report);
  SetCheckReporter(before);
  return report.Finish(command.junit) ? 0 : 1;
}
