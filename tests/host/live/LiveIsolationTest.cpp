// stargarden live with its plugins in child processes of their own, on an Xvfb
// display of the test's own: a plugin that dies in its third frame (or hangs
// there) as the second link of a chain is bypassed and the session goes on —
// its recording too; the panel, OSC's /query and the command's warning lines
// say so; Restart (the panel's button, OSC's /EFFECT/restart) brings it back
// with its values; and every child ends with the session, however it ends.
#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <lo/lo.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <iterator>
#include <mutex>
#include <thread>

#include "CommandFixture.h"
#include "OscReplies.h"
#include "RunningCommand.h"
#include "VirtualDisplay.h"
#include "core/Report.h"
#include "live/Live.h"

namespace {

testing::Environment* const display = testing::AddGlobalTestEnvironment(new VirtualDisplay);

// Each draws nothing in its first two frames; in the third one dies of SIGSEGV, the other never returns.
const std::string kCrash = BROKEN_PLUGINS "/broken_sigsegv.so";
const std::string kHang = BROKEN_PLUGINS "/broken_hang_in_frame.so";
const std::string kPlugins = "STARGARDEN_PLUGINS=" STARGARDEN_PLUGIN_DIR;
constexpr uint8_t kRed = 223;  // the colour's Red=0.875, which a bypassed second link passes on

class LiveIsolation : public Command {
 protected:
  void SetUp() override {
    Command::SetUp();
    start = fs::current_path();
    fs::current_path(folder);  // recordings go to out/ in the working folder
    previous = SetReporter([this](Message kind, const std::string& text) {
      std::lock_guard<std::mutex> lock(mutex);
      if (kind == Message::kWarning) warnings.push_back(text);
    });
  }
  void TearDown() override {
    SetReporter(previous);
    fs::current_path(start);
    Command::TearDown();
  }
  // The colour, then the broken plugin; both isolated (neither is of the pack).
  LiveOptions Options(const std::string& broken) {
    LiveOptions options;
    options.plugins = {kColour, broken};
    options.pluginFolder = STARGARDEN_PLUGIN_DIR;
    options.size = {64, 36};
    options.frames = 1;  // unpaced
    options.settings = {ParseSetting("Red=0.875")};
    options.isolate = Isolate::kOthers;
    options.isolation = {1, STARGARDEN_COMMAND};
    options.oscPort = 0;
    return options;
  }
  // The red of the chain's last picture: kRed when the second link is bypassed, 0 when it drew.
  static int RedDrawn(LiveSession& session) { return session.Chain().Output().Read()[32 * 64 + 10].r; }
  std::vector<std::string> Warnings() {
    std::lock_guard<std::mutex> lock(mutex);
    return warnings;
  }

  fs::path start;
  Reporter previous;
  std::mutex mutex;
  std::vector<std::string> warnings;
};

// The recording through the crashes, read back frame by frame: the plugin
// drew (black) in frames 1-2, 4-5 and 7-8; it crashed in 3, 6 and 9 and was
// restarted after the first two; lost three times within a minute it stays
// bypassed (the colour passes through) to the end.
TEST_F(LiveIsolation, ARecordedSessionGoesOnThroughACrashingSecondLinkAndRecordsItsBypass) {
  constexpr int kFrames = 14;
  {
    LiveSession session(Options(kCrash));
    session.ToggleRecording();
    for (int k = 0; k < kFrames; ++k) ASSERT_TRUE(session.Frame()) << "frame " << k + 1;
    session.ToggleRecording();
    EXPECT_TRUE(session.Chain().Lost(1));
    EXPECT_FALSE(session.Chain().Lost(0));
    ASSERT_NE(session.Chain().LastLoss(1), nullptr);
    EXPECT_EQ(session.Chain().LastLoss(1)->frame + 1, 9);
    EXPECT_EQ(session.Chain().LastLoss(1)->how, "crashed with SIGSEGV");
  }
  std::vector<fs::path> recorded{fs::directory_iterator(folder / "out"), {}};
  ASSERT_EQ(recorded.size(), 1u);
  const std::vector<Image> frames = Decode(recorded[0].string());
  ASSERT_EQ(frames.size(), static_cast<size_t>(kFrames));
  const std::string expected = "ddbddbddbbbbbb";  // d: the plugin drew, b: bypassed
  for (int k = 0; k < kFrames; ++k) {
    const bool bypassed = expected[k] == 'b';
    EXPECT_NEAR(frames[k].At(10, 18)[0], bypassed ? kRed : 0, 12) << "frame " << k + 1;
  }
  EXPECT_EQ(Warnings(), (std::vector<std::string>{
                            "broken_sigsegv.so crashed with SIGSEGV at frame 3; bypassed, restarting",
                            "broken_sigsegv.so crashed with SIGSEGV at frame 6; bypassed, restarting",
                            "broken_sigsegv.so crashed with SIGSEGV at frame 9; bypassed until restarted (lost 3 "
                            "times within a minute)"}));
}

// Lost for good, the link shows its Restart button; a click brings the plugin
// back (it draws again) and its count of losses starts again.
TEST_F(LiveIsolation, ThePanelsRestartButtonBringsALostPluginBack) {
  LiveSession session(Options(kCrash));
  for (int k = 0; k < 10; ++k) session.Frame();
  ASSERT_TRUE(session.Chain().Lost(1));
  EXPECT_EQ(RedDrawn(session), kRed);
  const LiveSession::Area restart = session.RestartButton(1);
  ASSERT_GT(restart.right, restart.left) << "no Restart button drawn";
  for (bool down : {false, true, false}) {
    const Pointer pointer{(restart.left + restart.right) / 2, (restart.top + restart.bottom) / 2, down};
    session.Frame(&pointer);
  }
  EXPECT_FALSE(session.Chain().Lost(1));
  EXPECT_EQ(session.Status(), "restarted broken_sigsegv");
  session.Frame();
  EXPECT_EQ(RedDrawn(session), 0);  // the plugin's own picture again
  EXPECT_EQ(session.RestartButton(1).right, 0);
  for (int k = 0; k < 2; ++k) session.Frame();  // its third frame since the restart: a first loss, restarted
  EXPECT_TRUE(session.Chain().Lost(1));
  EXPECT_EQ(Warnings().back(), "broken_sigsegv.so crashed with SIGSEGV at frame 16; bypassed, restarting");
}

// A plugin that never returns from its third frame: after the timeout (1 s
// here) its child is ended and the session goes on with the link bypassed.
TEST_F(LiveIsolation, AHungPluginIsBypassedAfterItsTimeoutAndTheSessionGoesOn) {
  LiveSession session(Options(kHang));
  for (int k = 0; k < 2; ++k) session.Frame();
  EXPECT_EQ(RedDrawn(session), 0);
  const auto before = std::chrono::steady_clock::now();
  ASSERT_TRUE(session.Frame());
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
  EXPECT_TRUE(session.Chain().Lost(1));
  EXPECT_EQ(session.Chain().LastLoss(1)->how, "did not answer within 1 s");
  EXPECT_EQ(RedDrawn(session), kRed);
  session.Frame();  // restarted: it draws again
  EXPECT_EQ(RedDrawn(session), 0);
}

// /query names a lost plugin's link with the frame it was lost in;
// /2/restart brings it back, and /1/restart restarts the colour, which gets its value back.
TEST_F(LiveIsolation, OscQueriesALossAndRestartsALink) {
  LiveSession session(Options(kCrash));
  for (int k = 0; k < 9; ++k) session.Frame();
  ASSERT_TRUE(session.Chain().Lost(1));
  lo_address client = lo_address_new("127.0.0.1", std::to_string(session.OscPort()).c_str());
  OscReplies replies;
  auto handled = [&](uint64_t count) {
    while (session.Controls().Received() < count) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  lo_send_from(client, replies.server, LO_TT_IMMEDIATE, "/query", "");
  handled(1);
  session.Frame();
  replies.Drain();
  const std::pair<std::string, float> lost{"/2/lost", 9};
  EXPECT_EQ(std::count(replies.received.begin(), replies.received.end(), lost), 1);

  lo_send(client, "/2/restart", "");
  lo_send(client, "/1/restart", "");
  handled(3);
  session.Frame();
  EXPECT_FALSE(session.Chain().Lost(1));
  EXPECT_EQ(session.Controls().Ignored(), 0u);
  session.Chain().SetBypassed(1, true);  // the colour alone, from its new child
  session.Frame();
  EXPECT_EQ(RedDrawn(session), kRed);
  lo_address_free(client);
}

// The command: the same warning lines, --plugin-timeout the isolated plugins' deadline too.
TEST_F(LiveIsolation, TheCommandWarnsOfTheCrashOrHangAndGoesOn) {
  struct Case {
    std::string plugin, line;
  } cases[] = {
      {kCrash, "warning: broken_sigsegv.so crashed with SIGSEGV at frame 3; bypassed, restarting"},
      {kHang + " --plugin-timeout 0.5",
       "warning: broken_hang_in_frame.so did not answer within 0.5 s at frame 3; bypassed, restarting"},
  };
  for (const Case& c : cases) {
    const Outcome run = Stargarden("live " + kColour + " " + c.plugin + " --size 64x36 -n 4", kPlugins);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find(c.line), std::string::npos) << run.err;
  }
  const Outcome none = Stargarden("live " + kColour + " " + kCrash + " --isolate none -n 4", kPlugins);
  EXPECT_NE(none.status, 0);  // in process, the crash ends the command as it always has
}

// Every child ends with the session: the window closed, Ctrl-C, SIGTERM.
TEST_F(LiveIsolation, EndingTheSessionEndsEveryChild) {
  const std::vector<pid_t> before = Children(getpid());  // the display's server
  {
    LiveOptions options = Options(kPassThrough);
    LiveSession session(options);
    session.Frame();
    std::vector<pid_t> children = Children(getpid());
    std::vector<pid_t> isolated;
    std::set_difference(children.begin(), children.end(), before.begin(), before.end(), std::back_inserter(isolated));
    ASSERT_EQ(isolated.size(), 2u);
    glfwSetWindowShouldClose(glfwGetCurrentContext(), GLFW_TRUE);  // as the window's close button
    EXPECT_FALSE(session.Frame());
  }
  EXPECT_EQ(Children(getpid()), before);

  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    RunningCommand run(folder.string(), {"live", kColour, kPassThrough, "--size", "64x36"});
    const std::vector<pid_t> children = run.WaitForChildren(2);
    ASSERT_EQ(children.size(), 2u) << "the plugins' children did not start";
    kill(run.pid, signal);
    int status = 0;
    waitpid(run.pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status;
    EXPECT_TRUE(AllEnded(children));
  }
}

}  // namespace
