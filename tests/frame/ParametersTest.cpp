/*
 * Pins down how parameter values from 0 to 1 become counts, modes, angles and text, and how zoom
 * becomes a near plane. The comparisons are exact, because several expected values come out only
 * if the work is done in double and rounded to float once.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Parameters.h"
#include "Projection.h"

namespace {

TEST(Parameters, CountsQuantiseInDoubleAndReadBackTheQuantisedValue) {
  struct Case {
    float v;
    int range, minimum, n;
  };
  const Case cases[] = {
      {0.04f, 99, 1, 4},    // 4.96 truncated
      {0.3f, 27, 3, 11},    // 11.1
      {0.0f, 99, 1, 1},     {1.0f, 99, 1, 100},
      {0.004f, 127, 0, 0},  {1.0f, 127, 0, 127},
      {0.1f, 39, 1, 4},     {0.12f, 39, 1, 5},
      {1.5f, 99, 1, 100},   // clamped into 0..1 first
      {-2.0f, 99, 1, 1},    {NAN, 99, 1, 1},
      {INFINITY, 39, 1, 40},
  };
  for (const Case& c : cases) EXPECT_EQ(QuantiseCount(c.v, c.range, c.minimum), c.n) << c.v << " " << c.range;
  // These are (4 - 1) / 99 and (11 - 3) / 27, compared bit for bit.
  EXPECT_EQ(FloatBits(CountValue(4, 99, 1)), FloatBits(0.030303031f));
  EXPECT_EQ(FloatBits(CountValue(11, 27, 3)), FloatBits(0.2962963f));
}

TEST(Parameters, ModesReachTheLastEntryOnlyAtOne) {
  EXPECT_EQ(QuantiseMode(0.999f, 7), 5);
  EXPECT_EQ(QuantiseMode(1.0f, 7), 6);
  EXPECT_EQ(QuantiseMode(0.7f, 11), 6);  // 0.699999988 as a float
  // Mode 7 of 11 reads back as 0.7f, which scales to 6.9999999 and truncates to 6, so this round
  // trip loses one.
  EXPECT_EQ(QuantiseMode(ModeValue(7, 11), 11), 6);
  EXPECT_EQ(QuantiseMode(0.9f, 11), 8);
  EXPECT_EQ(ModeValue(6, 7), 1.0f);
}

TEST(Parameters, RotationDegreesRoundOnce) {
  EXPECT_EQ(RotationDegrees(0.5f), 0.0f);
  EXPECT_EQ(RotationDegrees(1.0f), 180.0f);
  // In float arithmetic 0.2f − 0.5f rounds before the product and gives −108.00001.
  EXPECT_EQ(RotationDegrees(0.2f), -108.0f);
  EXPECT_EQ(RotationDegrees(0.01f), static_cast<float>((static_cast<double>(0.01f) - 0.5) * 360));
}

TEST(Parameters, StoreIfChangedReportsOnlyChanges) {
  int stored = 4;
  EXPECT_FALSE(StoreIfChanged(stored, 4));
  EXPECT_TRUE(StoreIfChanged(stored, 5));
  EXPECT_EQ(stored, 5);
}

// The test is on the bits: negative zero equals 0.0f as a number yet has its sign bit set.
TEST(Parameters, BooleansCountEveryNonzeroPatternAsOn) {
  EXPECT_TRUE(IsOn(FloatBits(1.0f)));
  EXPECT_TRUE(IsOn(0x80000000u));  // negative zero
  EXPECT_FALSE(IsOn(FloatBits(0.0f)));
}

TEST(Parameters, DisplayTextWritesPlainDecimal) {
  DisplayText display;
  EXPECT_STREQ(display.Write(4), "4");
  EXPECT_STREQ(display.Write(-127), "-127");
  // Shorter than the text before it, so a leftover character would show.
  EXPECT_STREQ(display.Write(100), "100");
}

TEST(Projection, SignedSquareKeepsTheSign) {
  // 0.5 - 1 is -0.5; its square, 0.25, takes the minus sign back.
  EXPECT_EQ(SignedSquare(0.5, 1), -0.25);
  EXPECT_EQ(SignedSquare(2, 1), 1.0);
  EXPECT_EQ(SignedSquare(1, 1), 0.0);
}

TEST(Projection, NearPlaneCurve) {
  EXPECT_EQ(NearPlane(0.5f), 6.350000001490116);
  EXPECT_EQ(NearPlane(0.0f), 0.10000000149011612);
  EXPECT_EQ(NearPlane(1.0f), 25.100000001490116);
  EXPECT_EQ(NearPlane(0.7f), 11.149999608099467);  // 3·zoom in double: in float it would be 11.149998952448414
}

}  // namespace
