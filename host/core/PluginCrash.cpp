#include "core/PluginCrash.h"

#include <unistd.h>

#include <atomic>
#include <ctime>
#include <cstring>

namespace {

char runningName[256];
std::atomic<bool> running{false};
std::atomic<int> runningFrame{0};
std::atomic<long long> runningSince{0};  // CLOCK_MONOTONIC nanoseconds: each call's own

long long Now() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

// Writers of one command at a time: a render's, a live recording and a screenshot.
constexpr int kSlots = 8;
std::atomic<const std::vector<std::string>*> unfinished[kSlots];

// Set once a crash removes the files; the files being created meanwhile.
std::atomic<bool> removing{false};
std::atomic<int> creating{0};

}  // namespace

RunningPlugin::RunningPlugin(const std::string& path, int frame) {
  const std::string file = path.substr(path.rfind('/') + 1);
  std::strncpy(runningName, file.c_str(), sizeof runningName - 1);
  runningFrame = frame;
  runningSince = Now();
  running = true;
}

RunningPlugin::~RunningPlugin() { running = false; }

UnfinishedFiles::UnfinishedFiles(const std::vector<std::string>& files) : slot(-1) {
  for (int i = 0; i < kSlots && slot < 0; ++i) {
    const std::vector<std::string>* empty = nullptr;
    if (unfinished[i].compare_exchange_strong(empty, &files)) slot = i;
  }
}

UnfinishedFiles::~UnfinishedFiles() {
  if (slot >= 0) unfinished[slot] = nullptr;
}

const char* CrashedPlugin() { return running ? runningName : nullptr; }

int CrashedFrame() { return runningFrame; }

bool RunningNow(char (&name)[256], int& frame, double& seconds) {
  const long long since = runningSince;
  if (!running) return false;
  std::memcpy(name, runningName, sizeof name);
  frame = runningFrame;
  if (!running || runningSince != since) return false;  // that call ended meanwhile
  seconds = (Now() - since) / 1e9;
  return true;
}

CreatingFile::CreatingFile() {
  ++creating;
  if (removing)  // the process ends in a moment: let the crash finish its removal
    for (;;) pause();
}

CreatingFile::~CreatingFile() { --creating; }

void RemoveUnfinishedFiles() {
  // Either a creation began first, and is waited for, or it sees removing and never creates.
  removing = true;
  const timespec millisecond{0, 1000000};
  for (int waited = 0; creating > 0 && waited < 1000; ++waited) nanosleep(&millisecond, nullptr);
  for (auto& files : unfinished)
    if (const std::vector<std::string>* list = files.load())
      for (const std::string& name : *list) unlink(name.c_str());
}
