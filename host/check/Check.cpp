/*
 * Maps the names of the check groups to the functions that run them. One table feeds the list of
 * names, the test for a valid name and the run itself, so a new group needs only an entry there,
 * and its place sets the order of the list.
 */
#include "check/Check.h"

#include <algorithm>
#include <map>

#include "check/Groups.h"
#include "core/Report.h"

namespace {

using Group = void (*)(const std::string&, const CheckOptions&);

const std::vector<std::pair<std::string, Group>>& GroupTable() {
  static const std::vector<std::pair<std::string, Group>> groups = {
      {"load", CheckLoad},         {"parameters", CheckParameters}, {"instances", CheckInstances},
      {"opengl", CheckOpenGl},     {"pictures", CheckPictures},     {"robustness", CheckRobustness},
      {"timing", CheckTiming}};
  return groups;
}

}  // namespace

const std::vector<std::string>& CheckGroupNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for (const auto& group : GroupTable()) all.push_back(group.first);
    return all;
  }();
  return names;
}

bool IsCheckGroup(const std::string& name) {
  const std::vector<std::string>& names = CheckGroupNames();
  return std::find(names.begin(), names.end(), name) != names.end();
}

// An unknown name runs and reports nothing; IsCheckGroup tells beforehand.
void RunCheckGroup(const std::string& group, const std::string& pluginPath, const CheckOptions& options) {
  for (const auto& [name, run] : GroupTable()) {
    if (name != group) continue;
    try {
      run(pluginPath, options);
    } catch (const std::exception& e) {  // the plugin refused what the group needs, or no context could be made
      // An exception becomes a failed check named "runs", so the caller still gets a record.
      Report(CheckRecord{group, "runs", CheckStatus::kFail, e.what(), {}});
    }
  }
}
