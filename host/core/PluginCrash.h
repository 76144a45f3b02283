// PluginCrash.h — what the command needs to end cleanly when a plugin crashes
// during a frame: which plugin was running, at which frame, and which
// unfinished files to remove. A signal handler reads all of it, so it lives
// in fixed storage and is read without allocating or locking.
//
//   { RunningPlugin running(path, frame);  plugin.Call(…); }   // around calls into a plugin
//   UnfinishedFiles parts(temporaries);                       // while a writer owns them
#pragma once

#include <string>
#include <vector>

// Marks a plugin as running for its lifetime (on the GL thread: one at a time).
class RunningPlugin {
 public:
  RunningPlugin(const std::string& path, int frame);  // frame counted from 1
  ~RunningPlugin();
  RunningPlugin(const RunningPlugin&) = delete;
  RunningPlugin& operator=(const RunningPlugin&) = delete;
};

// Files that must not stay if the process dies: registered for its lifetime.
// The vector must outlive it unchanged.
class UnfinishedFiles {
 public:
  explicit UnfinishedFiles(const std::vector<std::string>& files);
  ~UnfinishedFiles();
  UnfinishedFiles(const UnfinishedFiles&) = delete;
  UnfinishedFiles& operator=(const UnfinishedFiles&) = delete;

 private:
  int slot;
};

// For a signal handler, async-signal-safe: the running plugin's file name
// (nullptr when none runs) and frame, and removal of every unfinished file.
const char* CrashedPlugin();
int CrashedFrame();
void RemoveUnfinishedFiles();
