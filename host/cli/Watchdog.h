// Watchdog.h — keeps the command from going deaf when a plugin never returns.
// A thread of the command's own answers for the GL thread while that one is
// stuck in a plugin:
//   - after Ctrl-C or SIGTERM (Interrupt, from the signal handler) the command
//     has a short grace to stop by itself (Interrupted: its files removed,
//     status 130); past it, the watchdog removes the unfinished files, prints
//     the same line and ends the command with status 130;
//   - a plugin in one call (RunningPlugin) for longer than the deadline ends
//     the command with one line naming the plugin and the frame, its
//     unfinished files removed, status 2.
//
//   {
//     Watchdog watchdog(timeout);   // seconds a plugin call may take; 0: no limit
//     … the command's work …
//   }                               // stopped: from here only this thread ends the command
#pragma once

#include <atomic>
#include <thread>

class Watchdog {
 public:
  explicit Watchdog(double pluginTimeout);
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  // Async-signal-safe: the command was asked to stop; the grace begins.
  static void Interrupt();

 private:
  void Watch();
  void EndAPluginPastItsDeadline() const;

  const double timeout;
  std::atomic<bool> stopping{false};
  std::thread thread;
};
