// CommandFixture.h — what the tests of the stargarden command share: a fresh
// folder per test, the built command run in it, and its output files decoded
// again with the FFmpeg libraries.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "GlTest.h"
#include "media/Media.h"
#include "render/TestPattern.h"

namespace fs = std::filesystem;

struct Outcome {
  int status;
  std::string out, err;
};

inline std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class Command : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = (fs::temp_directory_path() / "stargarden-test-XXXXXX").string();
    folder = mkdtemp(name.data());
  }
  void TearDown() override { fs::remove_all(folder); }

  // Runs "stargarden ARGS" in the test's folder; environment is prefixed as is.
  Outcome Stargarden(const std::string& args, const std::string& environment = "") {
    std::string command = "cd '" + folder.string() + "' && " + environment + " " STARGARDEN_COMMAND " " + args +
                          " >stdout.txt 2>stderr.txt";
    int status = std::system(command.c_str());
    Outcome run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(folder / "stdout.txt"),
            ReadFile(folder / "stderr.txt")};
    fs::remove(folder / "stdout.txt");
    fs::remove(folder / "stderr.txt");
    return run;
  }

  // Every frame of a media file, at its own size.
  std::vector<Image> Decode(const std::string& name) {
    MediaReader reader((folder / name).string());
    std::vector<Image> frames;
    Image image(reader.Width(), reader.Height());
    while (reader.Read(image)) frames.push_back(image);
    return frames;
  }

  std::vector<std::string> Files() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path folder;
};

inline const std::string kPassThrough = PluginPath("QZPassThrough");
inline const std::string kColour = PluginPath("QZParameterColour");
inline const std::string kMixer = PluginPath("QZTitleMixer");

// Mean absolute difference of the colour channels of two same-sized images.
inline double Difference(const Image& a, const Image& b) {
  double sum = 0;
  for (size_t i = 0; i < a.rgba.size(); ++i)
    if (i % 4 != 3) sum += std::abs(a.rgba[i] - b.rgba[i]);
  return sum / (a.rgba.size() * 3 / 4);
}

inline Image Pattern(int frame, int width, int height) {
  Image image(width, height);
  DrawTestPattern(image, frame);
  return image;
}

// A chain's pictures, frame by frame, through PNG files (stem_0001.png …, or stem.png for one frame).
class Chain : public Command {
 protected:
  // The pack's effects and the test plugins in one folder, so that a chain names either by file name.
  void SetUp() override {
    Command::SetUp();
    fs::create_directory(folder / "plugins");
    for (const char* plugins : {STARGARDEN_PLUGIN_DIR, STARGARDEN_TEST_PLUGIN_DIR})
      for (const auto& plugin : fs::directory_iterator(plugins))
        fs::create_symlink(plugin.path(), folder / "plugins" / plugin.path().filename());
  }

  std::vector<Image> Render(const std::string& chain, const std::string& stem, int frames = 3) {
    Outcome run = Stargarden("render " + chain + " -n " + std::to_string(frames) + " --size 96x64 -q -o " + stem +
                                 ".png",
                             "STARGARDEN_PLUGINS=plugins");
    EXPECT_EQ(run.status, 0) << chain << "\n" << run.err;
    std::vector<Image> pictures;
    for (int k = 1; k <= frames; ++k) {
      char name[64];
      std::snprintf(name, sizeof name, frames == 1 ? "%s.png" : "%s_%04d.png", stem.c_str(), k);
      pictures.push_back(fs::exists(folder / name) ? Decode(name)[0] : Image(96, 64));
    }
    return pictures;
  }
  void ExpectSame(const std::vector<Image>& a, const std::vector<Image>& b, const std::string& what) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); ++k) EXPECT_EQ(Difference(a[k], b[k]), 0) << what << ", frame " << k;
  }
};
