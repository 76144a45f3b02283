// ChildProcess.h — a child process that the parent talks to over a socket
// pair, and that cannot outlive it: the same binary (or another executable)
// started in a mode named by its first argument, its end of the pair
// inherited as descriptor kChildChannelFd.
//
//   ChildProcess child({"__plugin-host", "QZTunnel.so"});   // runs /proc/self/exe __plugin-host QZTunnel.so
//   child.Send(MessageWriter(kHello).Done(), After(1));
//   ChildProcess::Reply reply = child.Receive(After(2));
//   if (!reply.message) Report(Message::kWarning, reply.why);  // "crashed with SIGSEGV", "did not answer within 2 s"
//
// In the child, between fork and exec: PR_SET_PDEATHSIG (SIGKILL), then a
// check that the parent is still the one that forked it (it may have died
// before), and every other inherited descriptor closed. The death signal
// follows the thread that started the child: start it on a thread that
// outlives it. Nothing here waits on the child without a deadline; the
// destructor kills and reaps it.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "child/ChildMessage.h"

constexpr int kChildChannelFd = 3;

// What a child calls first: a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT) ends it by that signal, which the parent names, even in a build
// whose sanitizer would catch it and exit with a status instead.
void DieOfFatalSignals();

// Where the child finds its end of the pair: descriptor kChildChannelFd, or
// its standard output, for a program that cannot reach descriptor 3 (a
// Windows program under Wine, which sees only the standard three).
enum class ChannelAt { kDescriptor3, kStandardOutput };

class ChildProcess {
 public:
  // Starts executable (by default this process's own) with these arguments;
  // throws std::runtime_error when it cannot.
  explicit ChildProcess(const std::vector<std::string>& arguments, const std::string& executable = "/proc/self/exe",
                        ChannelAt channelAt = ChannelAt::kDescriptor3);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  enum class State { kRunning, kExited, kSignalled, kHung };
  struct Ending {
    State state = State::kRunning;
    int code = 0;     // the exit status or the signal's number
    std::string why;  // "exited with status 3", "crashed with SIGSEGV", "did not answer within 2 s"
  };
  struct Reply : Ending {
    std::optional<ChildMessage> message;  // nothing when the child ended or hung
  };
  // false when the child is gone or does not take the message by the deadline;
  // Receive then says why.
  bool Send(const ChildMessage& message, Deadline deadline);
  // The next message, or why none comes: the child ended (it is reaped) or the
  // deadline passed (the child is killed as hung).
  Reply Receive(Deadline deadline);
  // Kills the child (SIGKILL) and reaps it; the state it ended in.
  Reply End();
  bool Running() const { return pid > 0; }
  pid_t Pid() const { return pid; }

 private:
  void Reap(bool kill, Deadline deadline);
  Reply Ended() const;

  pid_t pid = -1;
  Channel channel;
  Ending ended;  // how it ended, once it has
};

// The child's end, in a child started by ChildProcess.
Channel ParentChannel();
// A signal's name: "SIGSEGV".
std::string SignalName(int signal);
