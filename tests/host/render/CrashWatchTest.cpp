// When a lost isolated plugin is restarted at once, and how the bypassed
// frames are listed: pure logic, no OpenGL.
#include <gtest/gtest.h>

#include "render/CrashWatch.h"
#include "render/Render.h"

namespace {

TEST(CrashWatch, AThirdLossWithinAMinuteKeepsThePluginBypassed) {
  struct Case {
    std::vector<double> losses;  // seconds
    std::vector<bool> restarted;
  };
  const Case cases[] = {
      {{0, 10, 20}, {true, true, false}},
      {{0, 30, 59.9}, {true, true, false}},
      {{0, 30, 60, 61}, {true, true, true, false}},  // the first has left the minute when the third comes
      {{0, 100, 200, 300}, {true, true, true, true}},
  };
  for (const Case& c : cases) {
    CrashWatch watch;
    for (size_t i = 0; i < c.losses.size(); ++i) EXPECT_EQ(watch.Lost(c.losses[i]), c.restarted[i]) << c.losses[i];
  }
}

TEST(CrashWatch, ARestartByHandStartsTheCountAgain) {
  CrashWatch watch;
  watch.Lost(0);
  watch.Lost(1);
  EXPECT_FALSE(watch.Lost(2));
  watch.Reset();
  EXPECT_TRUE(watch.Lost(3));
  EXPECT_TRUE(watch.Lost(4));
  EXPECT_FALSE(watch.Lost(5));
}

TEST(FrameRuns, ListsRunsOfFramesAsRanges) {
  EXPECT_EQ(FrameRuns({}), "");
  EXPECT_EQ(FrameRuns({3}), "3");
  EXPECT_EQ(FrameRuns({1, 2}), "1-2");
  EXPECT_EQ(FrameRuns({3, 6, 9, 10, 11, 12}), "3, 6, 9-12");
  EXPECT_EQ(FrameRuns({20, 21, 40, 60, 61, 62, 90}), "20-21, 40, 60-62, 90");
}

}  // namespace
