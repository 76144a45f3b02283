// Check.h — `stargarden check`: any FFGL plugin, 1.x or 2.x, driven as hosts
// drive it through groups of checks, each check reported as a CheckRecord
// (core/Report.h) as it ends.
//
//   CheckOptions options;  options.strictness = 10;
//   for (const std::string& group : CheckGroupNames())
//     RunCheckGroupInChild(program, group, "build/plugins/QZTunnel.so", options, 60);   // CheckChild.h
//
// RunCheckGroup runs a group in this process, on an OpenGL context of its own:
// what the child does, and what --in-process does for a debugger. A plugin that
// crashes there takes the process with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CheckOptions {
  int strictness = 5;            // 1..10: frames, cycles, random calls and sizes grow with it
  uint64_t seed = 1;             // of the robustness group's random calls
  double budgetMs = 1000.0 / 60;  // a frame's time at 1280x720 past which timing warns
};

// load, parameters, instances, opengl, pictures, robustness, timing.
const std::vector<std::string>& CheckGroupNames();
bool IsCheckGroup(const std::string& name);
void RunCheckGroup(const std::string& group, const std::string& pluginPath, const CheckOptions& options);
