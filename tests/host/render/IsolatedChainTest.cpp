// A chain whose links run their plugins in child processes of their own:
// they draw the very pixels they draw in process, their parameter events and
// resizes cross the boundary, a restarted plugin gets its parameters back, and
// a hundred restarts of a crashing plugin leave no process, descriptor or
// memory behind.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "GlTest.h"
#include "core/Report.h"
#include "render/Chain.h"
#include "render/TestPattern.h"

// Pictures compare pixel for pixel (found by lookup from std::vector's ==).
bool operator==(const Rgba& a, const Rgba& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

namespace {

constexpr int kWidth = 96, kHeight = 64;
// Generous: the machine may be busy, and no test here waits for a hang.
const Isolation kIsolation{60, STARGARDEN_COMMAND};

std::unique_ptr<EffectChain> StartedChain(const std::vector<std::string>& plugins, bool isolated,
                                          const std::vector<std::string>& sets = {}) {
  std::vector<Setting> settings;
  for (const std::string& s : sets) settings.push_back(ParseSetting(s));
  auto chain = std::make_unique<EffectChain>(plugins, settings);
  for (size_t link = 0; isolated && link < plugins.size(); ++link) chain->Isolate(link, kIsolation);
  chain->Start(kWidth, kHeight, false, {30, 120});
  return chain;
}

// Frames first … first + count - 1 of the pattern through the chain (a
// mixer's second input the pattern 60 frames on), each picture read back; by
// DrawShared when asked.
std::vector<std::vector<Rgba>> Draw(EffectChain& chain, int first, int count, bool shared = false) {
  Image picture(kWidth, kHeight), second(kWidth, kHeight);
  InputTexture input(kWidth, kHeight, false), input2(kWidth, kHeight, false);
  std::vector<std::vector<Rgba>> frames;
  for (int k = first; k < first + count; ++k) {
    DrawTestPattern(picture, k);
    DrawTestPattern(second, k + 60);
    if (shared) {
      const auto* drawn = reinterpret_cast<const Rgba*>(chain.DrawShared(picture.rgba.data(), k, first + count));
      frames.emplace_back(drawn, drawn + kWidth * kHeight);
      continue;
    }
    input.Upload(picture.rgba.data());
    input2.Upload(second.rgba.data());
    frames.push_back(chain.Draw(input.Struct(), input2.Struct(), k, first + count).Read());
  }
  return frames;
}

class IsolatedChain : public GlTest {};

TEST_F(IsolatedChain, DrawsThePixelsItDrawsInProcess) {
  const char* plugins[] = {"QZTunnel",      "QZArrayBoxes",  "QZArrayScreens", "QZFontanScreens", "QZArrayVoxels",
                           "QZMultiSphere", "QZPassThrough", "QZ2PassThrough", "QZ2BeatSource",   "QZ2SplitMixer",
                           "QZ2Values",     "QZ2CoreCheck",  "QZ2Viewport",    "QZ2Dynamic"};
  for (const char* name : plugins) {
    SCOPED_TRACE(name);
    const std::vector<std::string> chain{PluginPath(name)};
    const auto inProcess = Draw(*StartedChain(chain, false), 0, 3);  // each chain ends before the next loads
    const auto isolated = Draw(*StartedChain(chain, true), 0, 3);
    EXPECT_TRUE(isolated == inProcess);
    auto shared = StartedChain(chain, true);
    if (shared->DrawsShared()) {
      EXPECT_TRUE(Draw(*shared, 0, 3, true) == inProcess);
    }
  }
}

TEST_F(IsolatedChain, AnIsolatedLinkInTheMiddleOfAChainDrawsAsInProcess) {
  const std::vector<std::string> chain{PluginPath("QZTunnel"), PluginPath("QZ2PassThrough"),
                                       PluginPath("QZMultiSphere")};
  const auto inProcess = Draw(*StartedChain(chain, false), 0, 3);
  auto mixed = std::make_unique<EffectChain>(chain, std::vector<Setting>{});
  mixed->Isolate(1, kIsolation);
  mixed->Start(kWidth, kHeight, false, {30, 120});
  EXPECT_FALSE(mixed->DrawsShared());
  EXPECT_TRUE(Draw(*mixed, 0, 3) == inProcess);
}

// What a chain shows of a plugin's parameters after a frame.
struct Shown {
  std::vector<ParameterChange> changes;
  std::vector<std::string> names;
  std::vector<size_t> elements;
  std::vector<bool> visible;
  std::vector<std::vector<Rgba>> frames;
};

Shown ShownBy(EffectChain& chain, int frame) {
  Shown shown;
  shown.frames = Draw(chain, frame, 1);
  shown.changes = chain.PluginChanges();
  for (const ParameterInfo& p : chain.InstanceOf(0).Parameters()) {
    shown.names.push_back(p.displayName);
    shown.elements.push_back(p.elements.size());
    shown.visible.push_back(p.visible);
  }
  return shown;
}

TEST_F(IsolatedChain, ParameterEventsCrossTheBoundary) {
  std::vector<Shown> shown[2];
  for (bool isolated : {false, true}) {
    auto chain = StartedChain({PluginPath("QZ2Dynamic")}, isolated, {"Next@2"});
    for (int frame = 0; frame < 3; ++frame) shown[isolated].push_back(ShownBy(*chain, frame));
  }
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(frame);
    const Shown &in = shown[0][frame], &out = shown[1][frame];
    ASSERT_EQ(out.changes.size(), in.changes.size());
    for (size_t c = 0; c < in.changes.size(); ++c) {
      EXPECT_EQ(out.changes[c].index, in.changes[c].index);
      EXPECT_EQ(out.changes[c].value, in.changes[c].value);
    }
    EXPECT_EQ(out.names, in.names);
    EXPECT_EQ(out.elements, in.elements);
    EXPECT_EQ(out.visible, in.visible);
    EXPECT_TRUE(out.frames == in.frames);
  }
  // Frame 2 pressed Next: Level became 0.75 and "Level 2", Mode has a third element, Extra shows.
  ASSERT_EQ(shown[1][1].changes.size(), 1u);
  EXPECT_EQ(shown[1][1].changes[0].value, 0.75f);
  EXPECT_EQ(shown[1][1].names[0], "Level 2");
  EXPECT_EQ(shown[1][1].elements[1], 3u);
  EXPECT_TRUE(shown[1][1].visible[2]);
  EXPECT_FALSE(shown[1][0].visible[2]);
}

TEST_F(IsolatedChain, ResizesCrossTheBoundary) {
  // An FFGL 2 plugin takes FF_RESIZE in its child; a 1.x plugin starts again at the new size.
  for (const char* name : {"QZ2Viewport", "QZPassThrough"}) {
    SCOPED_TRACE(name);
    std::vector<std::vector<Rgba>> frames[2];
    for (bool isolated : {false, true}) {
      auto chain = StartedChain({PluginPath(name)}, isolated);
      Draw(*chain, 0, 1);
      chain->Resize(kWidth / 2, kHeight / 2);
      Image picture(kWidth / 2, kHeight / 2);
      InputTexture input(kWidth / 2, kHeight / 2, false);
      DrawTestPattern(picture, 1);
      input.Upload(picture.rgba.data());
      frames[isolated].push_back(chain->Draw(input.Struct(), nullptr, 1, 2).Read());
    }
    EXPECT_TRUE(frames[1] == frames[0]);
    if (std::string(name) == "QZ2Viewport") {  // red the width, green the height, blue 10 × the resizes
      const Rgba shown = frames[1][0][0];
      EXPECT_EQ(shown.r, kWidth / 2);
      EXPECT_EQ(shown.g, kHeight / 2);
      EXPECT_EQ(shown.b, 10);
    }
  }
}

TEST_F(IsolatedChain, ARestartedPluginGetsItsParametersBack) {
  auto chain = StartedChain({PluginPath("QZParameterColour")}, true, {"Red=0.2"});
  chain->Set(0, 1, 0.6f);
  const Rgba before = Draw(*chain, 0, 1)[0][0];
  EXPECT_EQ(before.r, 51);
  EXPECT_EQ(before.g, 153);
  chain->Restart(0);
  const Rgba after = Draw(*chain, 1, 1)[0][0];
  EXPECT_TRUE(after == before);
}

int OpenDescriptors() {
  int count = 0;
  DIR* folder = opendir("/proc/self/fd");
  while (dirent* entry = readdir(folder)) count += entry->d_name[0] != '.';
  closedir(folder);
  return count;
}

long ResidentKilobytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

TEST_F(IsolatedChain, RestartingACrashingPluginAHundredTimesLeavesNothingBehind) {
  Reporter previous = SetReporter(nullptr);  // a warning for each loss
  auto chain = StartedChain({BROKEN_PLUGINS "/broken_sigsegv.so"}, true);
  chain->BypassLostPlugins(true);
  int descriptors = 0;
  long resident = 0;
  for (int round = 0; round < 100; ++round) {
    if (round == 10) {  // after the first rounds have made what stays
      descriptors = OpenDescriptors();
      resident = ResidentKilobytes();
    }
    chain->Restart(0);
    Draw(*chain, 3 * round, 3);  // it crashes in its third frame
    ASSERT_TRUE(chain->Lost(0));
  }
  SetReporter(previous);
  EXPECT_EQ(chain->Losses().size(), 100u);
  EXPECT_EQ(OpenDescriptors(), descriptors);
#ifndef __SANITIZE_ADDRESS__  // AddressSanitizer keeps freed memory; LeakSanitizer checks the heap there
  EXPECT_LT(ResidentKilobytes() - resident, 2048);
#endif
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);  // no child left, reaped or not
  EXPECT_EQ(errno, ECHILD);
}

}  // namespace
