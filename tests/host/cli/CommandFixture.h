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
#include "Media.h"
#include "TestPattern.h"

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

