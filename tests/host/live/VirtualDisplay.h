// VirtualDisplay.h — an Xvfb X server of the test binary's own, so the window
// tests run on machines without a display: started before the first test,
// DISPLAY pointed at it (for the tests and the commands they run), stopped
// after the last. Register it once per binary:
//
//   testing::Environment* const display = testing::AddGlobalTestEnvironment(new VirtualDisplay);
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

class VirtualDisplay : public ::testing::Environment {
 public:
  void SetUp() override {
    // A display number of the binary's own, not the lowest free one: binaries
    // that run at once would otherwise take a number another's server has just
    // given up, while that server still tears its socket down. One that is
    // taken makes the server exit at once; the next number is tried.
    for (int attempt = 0; attempt < 50 && server <= 0; ++attempt) Start(100 + (getpid() + 17 * attempt) % 900);
    ASSERT_GT(server, 0) << "Xvfb did not start (scripts/setup installs it)";
  }
  void TearDown() override {
    if (server <= 0) return;
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
  }

 private:
  // The server on :number, once it accepts clients, in server; -1 when it cannot start there.
  void Start(int number) {
    int ready[2];
    if (pipe(ready) != 0) return;
    const pid_t child = fork();
    if (child == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // the server ends with the test, however the test ends
      close(ready[0]);
      int quiet = open("/dev/null", O_WRONLY);
      dup2(quiet, STDERR_FILENO);
      const std::string display = ":" + std::to_string(number), fd = std::to_string(ready[1]);
      // -displayfd: the server writes the number when it accepts clients.
      // -noreset: a server resets itself when its last client leaves, and
      // refuses connections meanwhile; a test that closes its window and
      // opens the next at once would meet that reset.
      execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-noreset", "-screen", "0", "1600x1200x24",
             "-nolisten", "tcp", nullptr);
      _exit(127);
    }
    close(ready[1]);
    std::string written;
    char c;
    while (read(ready[0], &c, 1) == 1 && c != '\n') written += c;
    close(ready[0]);
    if (written.empty()) {  // it exited: the number is taken
      waitpid(child, nullptr, 0);
      return;
    }
    server = child;
    setenv("DISPLAY", (":" + written).c_str(), 1);
  }

  pid_t server = -1;
};
