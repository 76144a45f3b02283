// The delay table of every mode, checked against worked values: d is the slot
// offset whose entry is d/128 + 1/256, d = 128 showing the newest frame.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "DelayPatterns.h"
#include "SeededGenerator.h"

namespace {

using namespace arraygrid;

constexpr int kDepth = 128;
constexpr float kHalfSlice = 1.0f / 256;
constexpr float kUntouched = -1000.0f;

DelayPattern Boxes(int cX, int cY, int cZ, int mode, int value, bool reverse = false) {
  return {cX, cY, cZ, mode, value, reverse, kDepth, kHalfSlice, 1, cX, cX * cY, 40, false};
}

DelayPattern Screens(int cX, int cY, int cZ, int mode, int value) {
  return {cX, cY, cZ, mode, value, false, kDepth, kHalfSlice, 2500, 50, 1, 50, true};
}

float EntryFor(int d) { return static_cast<float>(static_cast<double>(d) / kDepth + kHalfSlice); }

struct Table {
  explicit Table(const DelayPattern& p) : pattern(p), entries(125000, kUntouched) {
    FillDelayTable(pattern, entries.data());
  }
  float At(int x, int y, int z) const {
    return entries[x * pattern.strideX + y * pattern.strideY + z * pattern.strideZ];
  }
  DelayPattern pattern;
  std::vector<float> entries;
};

// Every box of the grid, with the d the rule expects for it.
template <class Rule>
void ExpectEveryBox(const Table& t, Rule expectedD) {
  for (int z = 0; z < t.pattern.countZ; ++z)
    for (int y = 0; y < t.pattern.countY; ++y)
      for (int x = 0; x < t.pattern.countX; ++x)
        ASSERT_EQ(t.At(x, y, z), EntryFor(expectedD(x, y, z))) << "box " << x << "," << y << "," << z;
}

std::vector<int> Draws(uint32_t seed, int n) {
  SeededGenerator::Seed(seed);
  std::vector<int> draws(n);
  for (int& d : draws) d = SeededGenerator::Next();
  return draws;
}

TEST(DelayPatterns, ModeNames) {
  const char* expected[11] = {"Off",   "X1X2Y3Y4", "X1X2Y1Y2", "X1X1Y2Y2", "Z1Z2Z3Z4", "Y1Y2Z3Z4",
                              "CHESS", "RANDX",    "RANDY",    "RANDZ",    "RANDXYZ"};
  for (int i = 0; i < 11; ++i) EXPECT_STREQ(kDelayModeNames[i], expected[i]);
}

TEST(DelayPatterns, LayersInDepthWithAndWithoutReverse) {
  // Four layers, V = 127: q = 32 frames per layer.
  ExpectEveryBox(Table(Boxes(2, 3, 4, 4, 127)), [](int, int, int z) { return 128 - 32 * z; });
  // Reversed: trunc(128 − (4 − z)·32 + 1), the front layer 127 frames old.
  ExpectEveryBox(Table(Boxes(2, 3, 4, 4, 127, true)), [](int, int, int z) { return 1 + 32 * z; });
}

TEST(DelayPatterns, ZeroValueShowsNewestFrameOrOneSlotPastIt) {
  ExpectEveryBox(Table(Boxes(5, 2, 2, 2, 0)), [](int, int, int) { return 128; });
  ExpectEveryBox(Table(Boxes(5, 2, 2, 2, 0, true)), [](int, int, int) { return 129; });
}

TEST(DelayPatterns, ChessAlternatesNewestAndDelayed) {
  // q = 63·128/254 = 31.748…, trunc(128 − q) = 96.
  ExpectEveryBox(Table(Boxes(3, 3, 3, 6, 63)), [](int x, int y, int z) { return (x + y + z) % 2 ? 0 : 96; });
}

TEST(DelayPatterns, RowsContinueFromTheLastValueOfThePreviousRow) {
  // Mode 1, 3 × 2: p = 6, q = 21.333334, L = x + 2y, so (2, 0) and (0, 1) share L = 2.
  // q is rounded up as a float, so L = 3 gives trunc(128 − 64.000002) = 63.
  Table t(Boxes(3, 2, 1, 1, 127));
  const int expected[2][3] = {{128, 106, 85}, {85, 63, 42}};
  ExpectEveryBox(t, [&](int x, int y, int) { return expected[y][x]; });
}

TEST(DelayPatterns, DeepLayersOfModeFiveWrapBelowZero) {
  // cY = 5, cZ = 40, V = 63: p = 5·10 = 50, q = 1.2699213, L = y + 4z up to 160.
  Table t(Boxes(2, 5, 40, 5, 63));
  EXPECT_EQ(t.At(1, 0, 0), EntryFor(128));
  EXPECT_EQ(t.At(0, 0, 25), EntryFor(1));    // L = 100: 128 − 126.99
  EXPECT_EQ(t.At(0, 1, 25), EntryFor(0));    // L = 101: −0.26 truncates toward zero
  EXPECT_EQ(t.At(0, 2, 25), EntryFor(-1));   // L = 102: −1.53
  EXPECT_EQ(t.At(1, 4, 39), EntryFor(-75));  // L = 160: −75.19
  EXPECT_LT(t.At(1, 4, 39), 0.0f);
}

TEST(DelayPatterns, OffStoresHalfSliceAndDrawsNothingForBoxes) {
  std::vector<int> draws = Draws(77, 1);
  SeededGenerator::Seed(77);
  Table t(Boxes(4, 5, 4, 0, 63));
  EXPECT_EQ(SeededGenerator::Next(), draws[0]);
  ExpectEveryBox(t, [](int, int, int) { return 0; });
  EXPECT_EQ(t.At(0, 0, 0), kHalfSlice);
  EXPECT_EQ(t.entries[80], kUntouched);
}

TEST(DelayPatterns, RandomRowsColumnsAndLayersDrawFortyFractionsPerRebuild) {
  struct Case {
    int mode;
    int (*index)(int x, int y, int z);
  } cases[] = {{7, [](int, int y, int) { return y; }},
               {8, [](int x, int, int) { return x; }},
               {9, [](int, int, int z) { return z; }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(kDelayModeNames[c.mode]);
    std::vector<int> draws = Draws(4242, 82);
    SeededGenerator::Seed(4242);
    // V = 100: q = 100/127 frames per unit fraction and slot.
    Table first(Boxes(3, 4, 5, c.mode, 100));
    EXPECT_EQ(SeededGenerator::Next(), draws[40]);  // 40 fractions, nothing per box
    float q = static_cast<float>(100.0 * 128 / (128.0 * 127));
    ExpectEveryBox(first, [&](int x, int y, int z) {
      float u = static_cast<float>(draws[c.index(x, y, z)] / 32767.0);
      return 128 - static_cast<int>(static_cast<double>(u) * q * 128);
    });
    // The next rebuild draws fresh fractions 41..80.
    Table second(Boxes(3, 4, 5, c.mode, 100));
    EXPECT_EQ(SeededGenerator::Next(), draws[81]);
    EXPECT_NE(first.entries, second.entries);
  }
}

TEST(DelayPatterns, RandomPerBoxDrawsInVisitingOrder) {
  const int cX = 3, cY = 2, cZ = 4;
  std::vector<int> draws = Draws(9, 40 + cX * cY * cZ + 1);
  SeededGenerator::Seed(9);
  Table t(Boxes(cX, cY, cZ, 10, 127));  // q = 1
  EXPECT_EQ(SeededGenerator::Next(), draws.back());
  int k = 40;  // after the 40 unused fractions
  for (int z = cZ - 1; z >= 0; --z)
    for (int x = 0; x < cX; ++x)
      for (int y = 0; y < cY; ++y) {
        int d = 128 - static_cast<int>(draws[k++] * 128.0 / 32767);
        EXPECT_EQ(t.At(x, y, z), EntryFor(d)) << x << "," << y << "," << z;
      }
}

TEST(DelayPatterns, ScreenLayoutDrawsFiftyFractionsInEveryMode) {
  std::vector<int> draws = Draws(5, 51);
  SeededGenerator::Seed(5);
  Table off(Screens(2, 3, 4, 0, 63));
  EXPECT_EQ(SeededGenerator::Next(), draws[50]);
  ExpectEveryBox(off, [](int, int, int) { return 0; });
  EXPECT_EQ(off.entries[1 * 2500 + 2 * 50 + 3], kHalfSlice);
  EXPECT_EQ(off.entries[4], kUntouched);  // z only reaches 3

  // Mode 8 over 50 columns reads the last fraction too.
  SeededGenerator::Seed(5);
  Table columns(Screens(50, 1, 1, 8, 127));
  for (int x = 0; x < 50; ++x) {
    float u = static_cast<float>(draws[x] / 32767.0);
    EXPECT_EQ(columns.At(x, 0, 0), EntryFor(128 - static_cast<int>(static_cast<double>(u) * 128)));
  }
}

}  // namespace
