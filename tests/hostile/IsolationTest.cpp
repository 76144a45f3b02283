// Plugins isolated in child processes of their own (render --isolate): a crash
// or a hang of one ends only its child. The command then stops as it does for
// a crash in process, or with --on-crash bypass finishes, the link's input
// passing through; and a child outlives no command, however it ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "RunningCommand.h"

namespace fs = std::filesystem;

namespace {

const std::string kPassThrough = STARGARDEN_TEST_PLUGIN_DIR "/QZPassThrough.so";
const std::string kCrash = BROKEN_PLUGINS "/broken_sigsegv.so";
const std::string kHang = BROKEN_PLUGINS "/broken_hang_in_frame.so";

struct Outcome {
  int status;
  std::string err;
};

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class Isolation : public testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("stargarden-isolation-" + std::to_string(getpid()));
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  Outcome Run(const std::string& args) {
    const std::string command =
        "cd '" + folder.string() + "' && timeout -s KILL 120 " STARGARDEN_COMMAND " " + args + " >/dev/null 2>err.txt";
    const int status = system(command.c_str());
    const Outcome run{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), Slurp(folder / "err.txt")};
    fs::remove(folder / "err.txt");
    return run;
  }

  std::vector<std::string> Files() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path folder;
};

TEST_F(Isolation, ACrashOrHangEndsTheCommandWithOneLineAndNoFile) {
  struct Case {
    std::string plugin, options, line;
  };
  const Case cases[] = {
      {kCrash, "--isolate all", "broken_sigsegv.so crashed with SIGSEGV at frame 3"},
      {BROKEN_PLUGINS "/broken_sigabrt.so", "--isolate others", "broken_sigabrt.so crashed with SIGABRT at frame 3"},
      {kHang, "--isolate all --plugin-timeout 1", "broken_hang_in_frame.so did not answer within 1 s at frame 3"},
  };
  for (const Case& c : cases)
    for (const char* output : {"out.mp4", "out.png"}) {
      SCOPED_TRACE(c.line + " " + output);
      // In the middle of a chain, the links around it in process.
      const Outcome run =
          Run("render tunnel " + c.plugin + " spheres " + c.options + " -n 5 --size 64x48 -o " + output);
      EXPECT_EQ(run.status, 2) << run.err;
      EXPECT_EQ(run.err, "stargarden: " + c.line + "\n");
      EXPECT_TRUE(Files().empty()) << Files().front() << " left behind";
    }
}

TEST_F(Isolation, OnCrashBypassFinishesTheRenderAndNamesTheBypassedFrames) {
  ASSERT_EQ(Run("render " + kPassThrough + " -n 12 --size 64x48 -o through.png").status, 0);
  const std::pair<std::string, std::string> cases[] = {{kCrash, "crashed with SIGSEGV"},
                                                       {kHang, "did not answer within 1 s"}};
  for (const auto& [plugin, how] : cases) {
    const std::string name = fs::path(plugin).filename();
    SCOPED_TRACE(name);
    const Outcome run = Run("render " + plugin +
                            " --isolate all --on-crash bypass --plugin-timeout 1 -n 12 --size 64x48 -q -o out.png");
    EXPECT_EQ(run.status, 0) << run.err;
    // Lost at its third frame each time it starts, three times within the
    // minute: then it stays bypassed.
    EXPECT_NE(run.err.find("warning: " + name + " was bypassed in frames 3, 6, 9-12\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.rfind("warning: " + name + " " + how + " at frame 3; bypassed, restarting\n", 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 4) << run.err;
    for (int frame = 1; frame <= 12; ++frame) {
      char number[8];
      std::snprintf(number, sizeof number, "%04d", frame);
      const bool bypassed = frame % 3 == 0 || frame >= 9;
      // A bypassed frame is the input as it is; the plugin itself draws nothing.
      EXPECT_EQ(Slurp(folder / ("out_" + std::string(number) + ".png")) ==
                    Slurp(folder / ("through_" + std::string(number) + ".png")),
                bypassed)
          << "frame " << frame;
    }
  }
}

TEST_F(Isolation, AChildWhoseCommandIsKilledEndsToo) {
  RunningCommand run(folder.string(), {"render", kHang, "--isolate", "all", "--plugin-timeout", "600", "-n", "10",
                                       "--size", "64x48", "-q", "-o", "out.mp4"});
  const std::vector<pid_t> children = run.WaitForChildren(1);
  ASSERT_EQ(children.size(), 1u) << "the plugin's child did not start";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // in the plugin's frame by now, most likely
  kill(run.pid, SIGKILL);
  waitpid(run.pid, nullptr, 0);
  EXPECT_TRUE(AllEnded(children));
}

}  // namespace
