#include "core/PluginProbe.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/Plugin.h"

void ProbePluginLoad(const std::string& path, int seconds) {
  fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return;  // no child to spare: the real load goes ahead unprotected
  if (child == 0) {
    const int quiet = open("/dev/null", O_WRONLY);  // the real load prints what the plugin says
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
    try {
      Plugin plugin(path);
      plugin.Information();
    } catch (...) {
    }
    _exit(0);
  }
  int status = 0;
  for (int waited = 0;; waited += 10) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0 && errno != EINTR) return;
    if (waited >= seconds * 1000) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      throw PluginError(path + ": the plugin did not finish loading within " + std::to_string(seconds) + " s");
    }
    usleep(10000);
  }
  // The child exits 0 whenever the load returns; anything else is a crash (a
  // sanitizer's handler turns the signal into exit status 1).
  if (WIFSIGNALED(status))
    throw PluginError(path + ": the plugin crashed while loading (" + strsignal(WTERMSIG(status)) + ")");
  if (WEXITSTATUS(status) != 0) throw PluginError(path + ": the plugin crashed while loading");
}
