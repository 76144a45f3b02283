// CheckChild.h — a group of checks in a fresh child process under a watchdog.
// The child is this binary in the hidden mode "__check-group" (ChildProcess,
// child/ChildProcess.h): it runs RunCheckGroup and sends each check's record
// and each check point to its parent as they happen. The parent reports the
// records it receives; a child that ends with a signal, or sends nothing
// within the limit, fails the group with a record naming the call, the frame
// and the signal (or the hang), and the next group starts in a new child.
//
//   RunCheckGroupInChild("instances", "build/plugins/QZTunnel.so", options, 30);
//   // in main(), before anything else:
//   if (argc > 1 && std::string(argv[1]) == kCheckGroupMode) return CheckGroupChildMain(argc, argv);
#pragma once

#include <string>

#include "check/Check.h"

inline constexpr const char* kCheckGroupMode = "__check-group";

// hangSeconds: the time allowed without any progress at strictness 5; it
// grows with the strictness, since the calls asked grow.
void RunCheckGroupInChild(const std::string& group, const std::string& pluginPath, const CheckOptions& options,
                          double hangSeconds);
int CheckGroupChildMain(int argc, char** argv);
