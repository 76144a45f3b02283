// RunningCommand.h — the stargarden command (STARGARDEN_COMMAND) as a child
// process a test can signal while it runs: what it writes on standard output
// and standard error read line by line as it comes, its end waited for with a
// limit; and the child processes it starts, and their end.
//
//   RunningCommand run(folder, {"render", plugin, "-n", "5", "-o", "out.mp4"});
//   ASSERT_TRUE(run.WaitForLine("hang"));        // a line the command (or a plugin) wrote
//   run.WaitForChildren(1);                      // its own child processes, once one has started
//   kill(run.pid, SIGTERM);
//   int status = run.Wait(10);                   // its exit status, waited for at most 10 s
//   run.Said();                                  // everything it wrote, both streams in order
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The processes whose parent is pid, in the order of their ids.
inline std::vector<pid_t> Children(pid_t pid) {
  std::ifstream list("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::vector<pid_t> children{std::istream_iterator<pid_t>(list), {}};
  std::sort(children.begin(), children.end());
  return children;
}

// Gone, or a zombie its new parent has not reaped yet.
inline bool Ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string number, name, state;
  return !(stat >> number >> name >> state) || state == "Z";
}

// True once every one of them has ended; false when one still runs after five seconds.
inline bool AllEnded(const std::vector<pid_t>& pids) {
  for (int waited = 0; waited < 500; ++waited) {
    if (std::all_of(pids.begin(), pids.end(), Ended)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

class RunningCommand {
 public:
  RunningCommand(const std::string& folder, const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) return;
    pid = fork();
    if (pid == 0) {
      if (chdir(folder.c_str()) != 0) _exit(127);
      dup2(out[1], STDOUT_FILENO);
      dup2(out[1], STDERR_FILENO);
      for (int signal : {SIGINT, SIGTERM}) std::signal(signal, SIG_DFL);  // as from a terminal, whatever runs the test
      std::vector<char*> argv{const_cast<char*>(STARGARDEN_COMMAND)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(STARGARDEN_COMMAND, argv.data());
      _exit(127);
    }
    close(out[1]);
    output = out[0];
  }
  ~RunningCommand() {
    if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (output >= 0) close(output);
  }
  RunningCommand(const RunningCommand&) = delete;
  RunningCommand& operator=(const RunningCommand&) = delete;

  // True once the command has written this line; false when its output ends
  // first or nothing comes for a minute.
  bool WaitForLine(const std::string& line) {
    for (char c; Read(c);) {
      if (c != '\n') {
        current += c;
      } else if (std::exchange(current, "") == line) {
        return true;
      }
    }
    return false;
  }
  // Everything the command wrote: once it has ended, all of it.
  const std::string& Said() {
    for (char c; Read(c);) {}
    return said;
  }

  // The command's own child processes once count of them run; fewer when
  // they have not all started within half a minute.
  std::vector<pid_t> WaitForChildren(size_t count) {
    std::vector<pid_t> children;
    for (int waited = 0; waited < 3000 && children.size() < count; ++waited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      children = Children(pid);
    }
    return children;
  }

  // The exit status: 128 + N when signal N ended it, -1 when it still ran
  // after limit seconds (the destructor kills it).
  int Wait(double limit) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > until) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  pid_t pid = -1;

 private:
  // The next character it writes, kept in said; false at the end of its
  // output or after a minute of silence.
  bool Read(char& c) {
    pollfd readable{output, POLLIN, 0};
    if (poll(&readable, 1, 60000) <= 0 || read(output, &c, 1) != 1) return false;
    said += c;
    return true;
  }

  int output = -1;
  std::string said, current;  // current: the line being written
};

// Once a plugin says "hang": the signal, and the command's last line within two
// seconds (its files are removed by then), then its end with status 130. The
// end itself is waited for longer: a loaded machine takes its time to reap a
// process of many threads.
inline void ExpectEndedByTheSignal(RunningCommand& run, int signal) {
  ASSERT_TRUE(run.WaitForLine("hang"));
  kill(run.pid, signal);
  const auto sent = std::chrono::steady_clock::now();
  ASSERT_TRUE(run.WaitForLine("stargarden: interrupted"));
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count(), 2);
  EXPECT_EQ(run.Wait(10), 130);
}

