// The command against what people download and the machines they run it on: a
// generated corpus of truncated, bit-flipped and mislabelled media, image
// sequences with holes, a disk that fills up, and plugins that are truncated,
// have no plugMain, or crash or hang when asked for their information. Every
// run ends within its time with either a good render or exit status 2, one
// "stargarden: " line and no output file; which files render and which are
// refused is counted.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Clips.h"
#include "RunningCommand.h"

namespace fs = std::filesystem;

namespace {

const std::string kPassThrough = STARGARDEN_TEST_PLUGIN_DIR "/QZPassThrough.so";
// Draws frames 1 and 2, says "hang" and never returns from frame 3.
const std::string kHang = BROKEN_PLUGINS "/broken_hang_in_frame.so";

struct Outcome {
  int status;  // the command's exit status; 128 + N when signal N ended it, 137 when it hung
  std::string err;
};

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void Spill(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

class HostileInput : public testing::Test {
 protected:
  // Sources every corpus file is made from, rendered once by the command.
  static void SetUpTestSuite() {
    sources = fs::temp_directory_path() / ("stargarden-hostile-" + std::to_string(getpid()));
    fs::create_directories(sources / "seq");
    for (const char* output : {"clip.mp4", "clip.mkv", "clip.mov", "clip.webm", "seq/f.png"})
      Run(sources, "render " + kPassThrough + " -n 4 --size 48x32 -o " + output);
    Run(sources, "render " + kPassThrough + " -n 1 --size 48x32 -o still.png");
    // The command writes no JPEG: one picture straight from FFmpeg's encoder.
    ClipShape jpeg;
    jpeg.width = 48;
    jpeg.fps = {1, 1};
    jpeg.seconds = 1;
    jpeg.video = AV_CODEC_ID_MJPEG;
    jpeg.audio = AV_CODEC_ID_NONE;
    WriteClip((sources / "still.jpg").string(), jpeg);
  }
  static void TearDownTestSuite() { fs::remove_all(sources); }

  void SetUp() override {
    for (const char* source : {"clip.mp4", "clip.mkv", "clip.mov", "clip.webm", "still.png", "still.jpg", "seq/f_0004.png"})
      ASSERT_TRUE(fs::exists(sources / source)) << "the command did not render " << source;
    folder = sources / testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(folder);
  }

  static Outcome Run(const fs::path& where, const std::string& args, const std::string& shellPrefix = "") {
    const std::string command = "cd '" + where.string() + "' && " + shellPrefix + " timeout -s KILL 60 " +
                                STARGARDEN_COMMAND + " " + args + " >/dev/null 2>err.txt";
    const int status = system(("sh -c \"" + command + "\"").c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), Slurp(where / "err.txt")};
  }

  // What every run must end with: a complete output, or status 2, one message
  // line and nothing left in the folder but the input and err.txt.
  void ExpectRenderedOrRefused(const std::string& input, const std::string& output) {
    const Outcome run = Run(folder, "render " + kPassThrough + " -i " + input + " -n 3 --size 32x24 -o " + output);
    SCOPED_TRACE(input + " → " + output + ": " + run.err);
    ASSERT_TRUE(run.status == 0 || run.status == 2) << "status " << run.status;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path().filename());
    if (run.status == 0) {
      EXPECT_GT(fs::file_size(folder / output), 0u);
      ++rendered;
    } else {
      EXPECT_EQ(run.err.rfind("stargarden: ", 0), 0u);
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
      for (const std::string& name : left) EXPECT_TRUE(name == input || name == "err.txt") << name << " left behind";
      ++refused;
    }
    fs::remove(folder / output);
  }

  static inline fs::path sources;
  fs::path folder;
  int rendered = 0, refused = 0;
};

// Each source cut short at seven points, with 1 to 128 bytes flipped in eight
// ways, and under another format's name.
TEST_F(HostileInput, CorruptMediaRendersOrIsRefused) {
  int files = 0;
  for (const char* source : {"clip.mp4", "clip.mkv", "clip.mov", "clip.webm", "still.png", "still.jpg"}) {
    const std::string bytes = Slurp(sources / source);
    const std::string extension = fs::path(source).extension();
    std::vector<std::pair<std::string, std::string>> corpus;  // name, bytes
    const size_t n = bytes.size();
    for (size_t cut : {size_t{0}, size_t{1}, size_t{12}, n / 4, n / 2, 3 * n / 4, n - 1})
      corpus.push_back({"cut" + std::to_string(cut) + extension, bytes.substr(0, cut)});
    for (unsigned seed = 0; seed < 8; ++seed) {
      std::mt19937 random(seed);
      std::string flipped = bytes;
      for (int i = 0; i < 1 << seed; ++i) flipped[random() % n] ^= static_cast<char>(1 << random() % 8);
      corpus.push_back({"flip" + std::to_string(seed) + extension, flipped});
    }
    for (const char* label : {".mp4", ".mkv", ".webm", ".png", ".jpg"})
      if (label != extension) corpus.push_back({std::string("label") + label, bytes});
    for (const auto& [name, content] : corpus) {
      Spill(folder / name, content);
      ExpectRenderedOrRefused(name, "out.mp4");
      fs::remove(folder / name);
      ++files;
    }
  }
  printf("%d corrupt files: %d rendered, %d refused, none crashed or hung\n", files, rendered, refused);
  // The corpus is the same on every run: another count means FFmpeg now reads
  // a file it refused, or refuses one it read (FFmpeg 5 of Debian 12).
  EXPECT_EQ(files, 115);
  EXPECT_EQ(rendered, 49);
  EXPECT_EQ(refused, 66);
}

// Sequences with a missing picture (the sequence ends after the first and its
// last picture is held), a truncated one (refused) and one with a byte flipped
// inside its header's chunk (PNG decoders read past a bad checksum).
TEST_F(HostileInput, ImageSequencesWithHolesRenderOrAreRefused) {
  const std::string frame = Slurp(sources / "seq/f_0002.png");
  struct Damage {
    const char* kind;
    std::string second;
    int status;
  };
  const std::vector<Damage> damage = {{"missing", "", 0},
                                      {"cut", frame.substr(0, frame.size() / 2), 2},
                                      {"flipped", frame.substr(0, 40) + "\x7f" + frame.substr(41), 0}};
  for (const auto& [kind, second, status] : damage) {
    SCOPED_TRACE(kind);
    fs::remove_all(folder);
    fs::create_directories(folder / "in");
    for (int k = 1; k <= 4; ++k) {
      const std::string name = "in/f_000" + std::to_string(k) + ".png";
      if (k != 2) fs::copy_file(sources / ("seq/f_000" + std::to_string(k) + ".png"), folder / name);
      else if (!second.empty()) Spill(folder / name, second);
    }
    const Outcome run = Run(folder, "render " + kPassThrough + " -i in/f_%04d.png -n 4 --size 32x24 -o out.mp4");
    EXPECT_EQ(run.status, status) << run.err;
    if (run.status == 2) {
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
      EXPECT_FALSE(fs::exists(folder / "out.mp4"));
    } else {
      EXPECT_GT(fs::file_size(folder / "out.mp4"), 0u);
    }
  }
}

// A file-size limit stands in for a full disk: the output cannot be completed.
TEST_F(HostileInput, AnOutputThatCannotBeCompletedLeavesNoFile) {
  for (const char* output : {"out.mp4", "out.png"}) {
    const Outcome run = Run(folder, "render " + kPassThrough + " -n 30 --size 320x240 -o " + output, "ulimit -f 1;");
    SCOPED_TRACE(output);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.err.rfind("stargarden: ", 0), 0u) << run.err;
    for (const auto& entry : fs::directory_iterator(folder))
      EXPECT_EQ(entry.path().filename(), "err.txt") << "left behind";
  }
}

struct BrokenPlugin {
  const char* name;
  std::string path;
  const char* reason;
};

TEST_F(HostileInput, BrokenPluginsAreRefusedWithAMessage) {
  const std::string plugin = Slurp(kPassThrough);
  Spill(folder / "Truncated.so", plugin.substr(0, plugin.size() / 3));
  const std::vector<BrokenPlugin> cases = {
      // The loader maps the missing pages and the first read past the end
      // raises SIGBUS: without the child this ended the command.
      {"truncated", (folder / "Truncated.so").string(), "crashed while loading"},
      {"no plugMain", BROKEN_PLUGINS "/broken_no_plugmain.so", "no plugMain"},
      {"crash in FF_GETINFO", BROKEN_PLUGINS "/broken_crash_in_getinfo.so", "crashed while loading"},
      {"hang in FF_GETINFO", BROKEN_PLUGINS "/broken_hang_in_getinfo.so", "did not finish loading"},
  };
  for (const BrokenPlugin& c : cases)
    for (const std::string& command : {"info " + c.path, "render " + c.path + " -n 1 -o out.png"}) {
      SCOPED_TRACE(std::string(c.name) + ": " + command);
      const Outcome run = Run(folder, command);
      EXPECT_EQ(run.status, 2) << run.err;
      EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
      EXPECT_FALSE(fs::exists(folder / "out.png"));
    }
}

TEST_F(HostileInput, APluginCrashingDuringAFrameEndsTheCommandWithOneLineAndNoFile) {
  for (const char* signal : {"SIGSEGV", "SIGBUS", "SIGFPE", "SIGILL", "SIGABRT"})
    for (const char* output : {"out.mp4", "out.png"}) {
      std::string name = signal;
      std::transform(name.begin(), name.end(), name.begin(), ::tolower);
      const std::string plugin = BROKEN_PLUGINS "/broken_" + name + ".so";
      SCOPED_TRACE(std::string(signal) + " " + output);
      const Outcome run = Run(folder, "render " + kPassThrough + " " + plugin + " -n 5 --size 64x48 -o " + output);
      EXPECT_EQ(run.status, 2) << run.err;
      EXPECT_EQ(run.err, "stargarden: broken_" + name + ".so crashed with " + signal + " at frame 3\n");
      for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename(), "err.txt") << "left behind";
    }
}

TEST_F(HostileInput, CtrlCOrSigtermEndsARenderWithinTwoSecondsWhileAPluginNeverReturns) {
  for (int signal : {SIGINT, SIGTERM})
    for (const char* output : {"out.mp4", "out.png"}) {
      SCOPED_TRACE(std::string(strsignal(signal)) + " " + output);
      RunningCommand run(folder.string(), {"render", kPassThrough, kHang, "-n", "5", "--size", "64x48", "-q", "-o", output});
      ExpectEndedByTheSignal(run, signal);
      EXPECT_EQ(run.Said(), "hang\n\nstargarden: interrupted\n");
      EXPECT_TRUE(fs::is_empty(folder)) << "left behind";
    }
}

TEST_F(HostileInput, APluginPastItsTimeoutEndsTheCommandWithOneLineAndNoFile) {
  for (const char* output : {"out.mp4", "out.png"}) {
    SCOPED_TRACE(output);
    const Outcome run =
        Run(folder, "render " + kPassThrough + " " + kHang + " --plugin-timeout 0.5 -n 5 --size 64x48 -q -o " + output);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.err, "stargarden: broken_hang_in_frame.so did not return from frame 3 within 0.5 s\n");
    for (const auto& entry : fs::directory_iterator(folder))
      EXPECT_EQ(entry.path().filename(), "err.txt") << "left behind";
  }
}

}  // namespace

