// PluginCrash.h — what the command needs to end cleanly when a plugin crashes
// or hangs during a frame: which plugin was running, at which frame and since
// when, and which unfinished files to remove. A signal handler reads all of
// it, so it lives in fixed storage and is read without allocating or locking.
//
//   { RunningPlugin running(path, frame);  plugin.Call(…); }   // around calls into a plugin
//   UnfinishedFiles parts(temporaries);                       // while a writer owns them
//   FILE* f = CreateUnfinished([&] { return fopen(temporaries[k], "wb"); });   // on the writer's thread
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

// Around the creation of an unfinished file on any thread: a crash waits for a
// file being created before it removes the files, and a creation that would
// start after the crash waits for the end of the process instead, so no file
// can appear after the removal.
class CreatingFile {
 public:
  CreatingFile();
  ~CreatingFile();
  CreatingFile(const CreatingFile&) = delete;
  CreatingFile& operator=(const CreatingFile&) = delete;
};

// open()'s result, called as the creation of an unfinished file.
template <class Open>
auto CreateUnfinished(Open&& open) {
  CreatingFile creating;
  return open();
}

// For a signal handler, async-signal-safe: the running plugin's file name
// (nullptr when none runs) and frame, and removal of every unfinished file.
const char* CrashedPlugin();
int CrashedFrame();
void RemoveUnfinishedFiles();

// For a watchdog on another thread: the plugin running now (its file name
// copied into name), its frame and for how many seconds it has run; false
// when none runs.
bool RunningNow(char (&name)[256], int& frame, double& seconds);

// How long a plugin may take over one call in live, where a picture is due
// every few hundredths of a second, before the session ends as hung: in
// process and in a child alike.
constexpr double kLivePluginTimeout = 2;
