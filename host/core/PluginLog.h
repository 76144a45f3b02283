// PluginLog.h — the lines an FFGL 2 plugin logs itself ("Created Add mixer",
// a shader's compile errors). A plugin built with the FFGL 2 SDK exports
//
//   extern "C" void SetLogCallback(void (*log)(const char* line));
//
// and sends its messages to the function it was given. The host gives one to
// every plugin that exports it: each line reaches the reporter (Report.h) as
// Message::kPluginLine after the plugin's file name, "Gradients.so: Created
// Add mixer". Plugin holds one for as long as the library is loaded:
//
//   PluginLog log(library, "Gradients.so");   // library: a SharedLibrary
#pragma once

#include <string>

#include "core/SharedLibrary.h"

class PluginLog {
 public:
  PluginLog(const SharedLibrary& library, const std::string& name);
  ~PluginLog();
  PluginLog(const PluginLog&) = delete;
  PluginLog& operator=(const PluginLog&) = delete;

 private:
  int slot = -1;  // its callback; -1 when the plugin exports no SetLogCallback
};
