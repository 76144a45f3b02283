// CheckCommand.h — `stargarden check PLUGIN...`: each plugin through the
// groups of checks (check/Check.h), each group in a fresh child process under
// a watchdog unless inProcess, printed by CheckReport.
#pragma once

#include <string>
#include <vector>

#include "check/Check.h"

struct CheckCommand {
  std::vector<std::string> plugins;  // short names of the pack or plugin files
  CheckOptions options;
  std::vector<std::string> only, skip;
  bool json = false, inProcess = false;
  std::string junit;
  double hangSeconds = 60;  // without progress at strictness 5; scaled with the strictness
};

// The exit status: 0 when no check failed, 1 when one did. Throws UsageError
// for an unknown group or a file that is not a plugin at all.
int RunCheckCommand(const CheckCommand& command, const std::string& pluginFolder);
