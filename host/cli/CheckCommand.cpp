/*
 * Resolves the check groups and all the named plugins before running anything, so a usage error
 * among them ends the command with no check run. Each plugin then goes through the groups in turn,
 * in this process or in a child, while a reporter callback adds the records to one CheckReport,
 * whose verdict becomes the exit status.
 */
#include "cli/CheckCommand.h"

#include <algorithm>

#include "cli/CheckReport.h"
#include "check/CheckChild.h"
#include "core/Exports.h"
#include "core/Files.h"
#include "core/Types.h"
#include "render/Effects.h"

namespace {

bool Contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

std::vector<std::string> SelectedGroups(const CheckCommand& command) {
  for (const std::string& g : command.only) if (!IsCheckGroup(g)) throw UsageError("no check group \"" + g + "\"");
  for (const std::string& g : command.skip) if (!IsCheckGroup(g)) throw UsageError("no check group \"" + g + "\"");
  std::vector<std::string> groups;
  // The order comes from CheckGroupNames, not from the command line, and a name given twice counts
  // once. Skip wins over only: with A and B in only and B in skip, just A runs.
  for (const std::string& g : CheckGroupNames())
    if ((command.only.empty() || Contains(command.only, g)) && !Contains(command.skip, g)) groups.push_back(g);
  return groups;
}

// The plugin file a name stands for and the child that checks it; refuses
// what is not a plugin at all, reading the file without running any of its
// code, and a DLL this machine cannot run.
struct PluginToCheck {
  std::string path;
  CheckChildProgram child;
};

PluginToCheck PluginFile(const std::string& name, const std::string& folder, const CheckCommand& command) {
  // An existing file takes precedence over an effect of the same name.
  const std::string path = FileExists(name) ? name : EffectPlugin(name, folder);
  if (path.empty() || !FileExists(path)) throw UsageError("no plugin file or effect \"" + name + "\"");
  const std::optional<LibraryFile> file = ReadLibraryFile(path);
  if (!file) throw UsageError(path + " is not a plugin: neither a 64-bit ELF shared library nor a Windows DLL");
  if (!Contains(file->exports, "plugMain")) throw UsageError(path + " is not an FFGL plugin: it exports no plugMain");
  if (file->kind != LibraryFile::Kind::kLinux64 && command.inProcess)
    throw UsageError(path + " is a Windows DLL, checked under Wine: --in-process takes Linux plugins");
  try {
    return {path, CheckChildFor(*file)};
  } catch (const CheckSetupError& e) {
    throw UsageError(path + ": " + e.what());
  }
}

void CheckPlugin(const PluginToCheck& plugin, const std::vector<std::string>& groups, const CheckCommand& command,
                 CheckReport& report) {
  report.StartPlugin(plugin.path);
  bool starts = true;
  for (const std::string& group : groups) {
    if (!starts) {
      // Once the plugin has failed to open, each remaining group gets a single skip record, rather
      // than running only to fail for the same reason.
      report.Add({group, "all", CheckStatus::kSkip, "the plugin does not start", {}});
      continue;
    }
    if (command.inProcess)
      RunCheckGroup(group, plugin.path, command.options);
    else
      RunCheckGroupInChild(plugin.child, group, plugin.path, command.options, command.hangSeconds);
    // Looks through all of this plugin's records, so a failed "opens" keeps starts false for the
    // groups that follow.
    starts = !report.Failed("load", "opens");
  }
  report.EndPlugin();
}

}  // namespace

int RunCheckCommand(const CheckCommand& command, const std::string& pluginFolder) {
  const std::vector<std::string> groups = SelectedGroups(command);
  std::vector<PluginToCheck> plugins;
  for (const std::string& name : command.plugins) plugins.push_back(PluginFile(name, pluginFolder, command));
  CheckReport report(command.json, command.options.seed, command.options.strictness);
  // The callback refers to the local report, so the earlier reporter is put back before this
  // function returns.
  const CheckReporter before = SetCheckReporter([&](const CheckRecord& check) { report.Add(check); });
  for (const PluginToCheck& plugin : plugins) CheckPlugin(plugin, groups, command, report);
  SetCheckReporter(before);
  return report.Finish(command.junit) ? 0 : 1;
}
