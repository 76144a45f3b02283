#include "check/CheckChild.h"

void RunCheckGroupInChild(const std::string& group, const std::string& pluginPath, const CheckOptions& options,
                          double) {
  RunCheckGroup(group, pluginPath, options);
}

int CheckGroupChildMain(int, char**) { return 2; }
