// A child for the child-process tests, in the mode its first argument names:
//   echo          answers every message with a copy; a message of kind kFill
//                 carries a shared picture (fd, width, height) and a byte that
//                 fills it before the answer
//   descriptors   answers the first message with the descriptors it holds ("0 1 2 3")
//   crash SIGNAL  dies of that signal at the first message
//   hang          never answers
//   exit CODE     exits at once with that status
#include "ChildHelper.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "child/ChildProcess.h"
#include "child/internal/SharedPicture.h"

namespace {

std::string OpenDescriptors() {
  std::string list;
  DIR* folder = opendir("/proc/self/fd");
  while (dirent* entry = readdir(folder))
    if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != dirfd(folder))
      list += (list.empty() ? "" : " ") + std::string(entry->d_name);
  closedir(folder);
  return list;
}

ChildMessage Answer(ChildMessage call) {
  if (call.kind != kFill) return call;
  MessageReader reader(std::move(call));
  UniqueFd fd = reader.TakeFd();
  const int width = reader.Take<int>(), height = reader.Take<int>();
  SharedPicture picture(std::move(fd), width, height);
  std::memset(picture.Pixels(), reader.Take<uint8_t>(), picture.Bytes());
  return MessageWriter(kFill).Done();
}

}  // namespace

int main(int argc, char** argv) {
  DieOfFatalSignals();
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "exit") return std::atoi(argv[2]);
  Channel parent = ParentChannel();
  for (;;) {
    Channel::Received call = parent.Receive(NoDeadline());
    if (call.outcome != Channel::Outcome::kDone) return 0;  // the parent is gone
    if (mode == "crash") raise(std::atoi(argv[2]));
    if (mode == "hang") pause();
    ChildMessage answer = mode == "descriptors" ? MessageWriter(kDescriptors).Add(OpenDescriptors()).Done()
                                                : Answer(std::move(call.message));
    parent.Send(answer, NoDeadline());
  }
}
