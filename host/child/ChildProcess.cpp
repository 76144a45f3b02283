/*
 * Starts a program holding one end of a socket pair, exchanges messages with it and records how it
 * ended. The constructor builds the arguments and forks; BecomeChild puts the channel in place and
 * execs. A Receive that gets no message, End and the destructor go through Reap, which collects
 * the status, drops the channel and sets pid to -1. From then on Send returns false, and Receive
 * and End answer from the stored ending.
 */
#include "child/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace {

// Only async-signal-safe calls: the parent may have other threads.
[[noreturn]] void BecomeChild(int channelEnd, ChannelAt at, pid_t parent, const char* executable, char* const* argv) {
  const int fd = at == ChannelAt::kStandardOutput ? STDOUT_FILENO : kChildChannelFd;
  // dup2 onto the same number does nothing and would leave close-on-exec set, so exec would close
  // the channel; here the flag is cleared instead.
  if (channelEnd == fd)
    fcntl(channelEnd, F_SETFD, 0);
  else
    dup2(channelEnd, fd);  // the copy does not close on exec
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);  // the parent died before the death signal was armed
  // Closes from 4 up when the channel is descriptor 3, and from 3 up when it is standard output;
  // standard error stays open either way.
  syscall(SYS_close_range, fd == kChildChannelFd ? kChildChannelFd + 1 : kChildChannelFd, ~0u, 0);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);  // the forking thread's mask would outlive exec
  execv(executable, argv);
  _exit(127);
}

std::string Seconds(std::chrono::steady_clock::duration d) {
  char text[32];
  // Rounded to a tenth, because a little time has passed since the caller set the deadline: 1.9998
  // s reads "2".
  std::snprintf(text, sizeof text, "%g", std::round(std::chrono::duration<double>(d).count() * 10) / 10);
  return text;
}

}  // namespace

std::string SignalName(int signal) {
  // The abbreviation comes without its prefix ("SEGV"), and is null for a number that has none.
  const char* abbreviation = sigabbrev_np(signal);
  return abbreviation ? std::string("SIG") + abbreviation : "signal " + std::to_string(signal);
}

ChildProcess::ChildProcess(const std::vector<std::string>& arguments, const std::string& executable,
                           ChannelAt channelAt)
    : channel(UniqueFd()) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
    throw std::runtime_error(std::string("cannot make a socket pair: ") + std::strerror(errno));
  UniqueFd parentEnd(ends[0]), childEnd(ends[1]);
  // Built before the fork, since the child may not allocate. argv points into these strings, so
  // they must stay unchanged until the exec.
  std::vector<std::string> all{executable};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t parent = getpid();
  pid = fork();
  if (pid < 0) throw std::runtime_error(std::string("cannot start a child process: ") + std::strerror(errno));
  if (pid == 0) BecomeChild(childEnd.Get(), channelAt, parent, executable.c_str(), argv.data());
  channel = Channel(std::move(parentEnd));
}

ChildProcess::~ChildProcess() { End(); }

bool ChildProcess::Send(const ChildMessage& message, Deadline deadline) {
  return pid > 0 && channel.Send(message, deadline) == Channel::Outcome::kDone;
}

ChildProcess::Reply ChildProcess::Receive(Deadline deadline) {
  if (pid <= 0) return Ended();
  // Taken before the wait: afterwards nothing would be left of it to report.
  const auto allowed = deadline - std::chrono::steady_clock::now();
  Channel::Received received = channel.Receive(deadline);
  switch (received.outcome) {
    case Channel::Outcome::kDone: {
      Reply reply;
      reply.message = std::move(received.message);
      return reply;
    }
    case Channel::Outcome::kClosed:  // it is ending: give it a moment
      // Not killed at once, so that the status tells the child's own exit or crash and not our
      // SIGKILL.
      Reap(false, After(1.0));
      return Ended();
    case Channel::Outcome::kTimedOut: break;
  }
  Reap(true, After(5.0));
  // Replaces what Reap stored, which would call our own SIGKILL a crash.
  ended = {State::kHung, SIGKILL, "did not answer within " + Seconds(allowed) + " s"};
  return Ended();
}

ChildProcess::Reply ChildProcess::End() {
  if (pid > 0) Reap(true, After(5.0));
  return Ended();
}

ChildProcess::Reply ChildProcess::Ended() const {
  Reply reply;
  static_cast<Ending&>(reply) = ended;
  return reply;
}

// Polls each millisecond for the child's end. Without kill, a child still running at the deadline
// is killed and given 5 s more. Call it only while pid is positive: kill with -1 would signal
// every process this one may signal.
void ChildProcess::Reap(bool kill, Deadline deadline) {
  if (kill) ::kill(pid, SIGKILL);
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      if (kill) break;  // not even SIGKILL ends it: leave it rather than wait forever
      ::kill(pid, SIGKILL);
      kill = true;
      deadline = After(5.0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  pid = -1;
  channel = Channel(UniqueFd());
  if (WIFEXITED(status)) {
    ended = {State::kExited, WEXITSTATUS(status), "exited with status " + std::to_string(WEXITSTATUS(status))};
  } else {
    const int signal = WIFSIGNALED(status) ? WTERMSIG(status) : SIGKILL;
    ended = {State::kSignalled, signal, "crashed with " + SignalName(signal)};
  }
}

Channel ParentChannel() {
  fcntl(kChildChannelFd, F_SETFD, FD_CLOEXEC);  // not passed on to what the child starts
  return Channel(UniqueFd(kChildChannelFd));
}

void DieOfFatalSignals() {
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(signal, SIG_DFL);
}
