#include "PluginCrash.h"

#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {

char runningName[256];
std::atomic<bool> running{false};
std::atomic<int> runningFrame{0};

// Writers of one command at a time: a render's, a live recording and a screenshot.
constexpr int kSlots = 8;
std::atomic<const std::vector<std::string>*> unfinished[kSlots];

}  // namespace

RunningPlugin::RunningPlugin(const std::string& path, int frame) {
  const std::string file = path.substr(path.rfind('/') + 1);
  std::strncpy(runningName, file.c_str(), sizeof runningName - 1);
  runningFrame = frame;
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

void RemoveUnfinishedFiles() {
  for (auto& files : unfinished)
    if (const std::vector<std::string>* list = files.load())
      for (const std::string& name : *list) unlink(name.c_str());
}
