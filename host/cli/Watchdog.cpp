#include "cli/Watchdog.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "core/PluginCrash.h"

namespace {

using Clock = std::chrono::steady_clock;

// Long enough for a render that is not stuck to stop before its next frame
// and remove its files itself; short enough that the command ends well within
// two seconds of the signal.
constexpr std::chrono::milliseconds kGrace{500};
// How often a running plugin's time is looked at.
constexpr int kLookEveryMilliseconds = 50;

std::atomic<bool> interrupted{false};
// A pipe: a byte from the signal handler or the destructor wakes the
// watchdog. Neither end blocks: a full pipe has woken it already.
int wake[2] = {-1, -1};

void Wake() {
  if (wake[1] < 0) return;
  const ssize_t written = write(wake[1], "", 1);
  (void)written;
}

// Only async-signal-safe calls: the other threads may hold any lock.
[[noreturn]] void End(int status, const char* line) {
  RemoveUnfinishedFiles();
  const ssize_t written = write(STDERR_FILENO, line, std::strlen(line));
  (void)written;
  _exit(status);
}

}  // namespace

Watchdog::Watchdog(double pluginTimeout) : timeout(pluginTimeout) {
  if (wake[0] < 0 && pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) wake[0] = wake[1] = -1;
  thread = std::thread([this] { Watch(); });
}

Watchdog::~Watchdog() {
  stopping = true;
  Wake();
  thread.join();
}

void Watchdog::Interrupt() {
  interrupted = true;
  Wake();
}

void Watchdog::Watch() {
  Clock::time_point graceEnds = Clock::time_point::max();
  while (!stopping) {
    pollfd woken{wake[0], POLLIN, 0};
    if (poll(&woken, 1, kLookEveryMilliseconds) > 0) {
      char bytes[16];
      const ssize_t taken = read(wake[0], bytes, sizeof bytes);
      (void)taken;
    }
    if (stopping) return;
    if (interrupted && graceEnds == Clock::time_point::max()) graceEnds = Clock::now() + kGrace;
    if (Clock::now() >= graceEnds) End(130, "\nstargarden: interrupted\n");
    if (timeout > 0) EndAPluginPastItsDeadline();
  }
}

void Watchdog::EndAPluginPastItsDeadline() const {
  char plugin[256];
  int frame = 0;
  double seconds = 0;
  if (!RunningNow(plugin, frame, seconds) || seconds <= timeout) return;
  char line[400];
  std::snprintf(line, sizeof line, "stargarden: %s did not return from frame %d within %g s\n", plugin, frame, timeout);
  End(2, line);
}
