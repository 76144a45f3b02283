// CheckChild.h — a group of checks in a fresh child process under a watchdog.
// For a Linux plugin the child is this binary in the hidden mode
// "__check-group" (ChildProcess, child/ChildProcess.h); for a Windows DLL it is
// the Windows check host of the DLL's architecture run by Wine
// (WindowsCheck.cpp). Either runs RunCheckGroup and sends each check's record
// and each check point to its parent as they happen. The parent reports the
// records it receives; a child that crashes, or sends nothing within the
// limit, fails the group with a record naming the call, the frame and the
// signal or exception (or the hang), and the next group starts in a new child.
//
//   const CheckChildProgram program = CheckChildFor(*ReadLibraryFile(path));   // core/Exports.h
//   RunCheckGroupInChild(program, "instances", path, options, 30);
//   // in main(), before anything else:
//   if (argc > 1 && std::string(argv[1]) == kCheckGroupMode) return CheckGroupChildMain(argc, argv);
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "check/Check.h"
#include "child/ChildProcess.h"
#include "core/Exports.h"

inline constexpr const char* kCheckGroupMode = "__check-group";

// The program a group's child runs, and the arguments before the group's own.
struct CheckChildProgram {
  std::string executable;
  std::vector<std::string> arguments;
  ChannelAt channelAt = ChannelAt::kDescriptor3;
};

// What this machine lacks to check a Windows DLL, with what to install or build.
struct CheckSetupError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The child for a plugin file; throws CheckSetupError when it is a DLL this
// machine cannot run.
CheckChildProgram CheckChildFor(const LibraryFile& file);
// The Windows check host under Wine (WindowsCheck.cpp).
CheckChildProgram WindowsCheckChild(LibraryFile::Kind kind);

// hangSeconds: the time allowed without any progress at strictness 5; it
// grows with the strictness, since the calls asked grow.
void RunCheckGroupInChild(const CheckChildProgram& program, const std::string& group, const std::string& pluginPath,
                          const CheckOptions& options, double hangSeconds);
int CheckGroupChildMain(int argc, char** argv);
