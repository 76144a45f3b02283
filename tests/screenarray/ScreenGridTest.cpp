// Where the screens of the screen array stand, computed without GL.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "DelayPatterns.h"
#include "Projection.h"
#include "GridRotation.h"
#include "ScreenGrid.h"

namespace {

// The parameter defaults with an input of aspect 4/3.
arraygrid::GridSettings Defaults() {
  // The empty braces value-initialise the struct, so a field that is not set below never holds
  // garbage.
  arraygrid::GridSettings s{};
  s.aspect = 4.0f / 3.0f;
  s.nearPlane = NearPlane(0.5f);
  s.countX = s.countY = s.countZ = 5;
  // The tests multiply this by 400: with autosize a 100-unit-high area is shared among the rows.
  s.size = 0.25f;
  s.ratio = 0.5f;
  // With autosize half of this, 2.5 units, separates neighbouring screens.
  s.intervalX = s.intervalY = 5.0f;
  s.intervalZ = 0.0f;
  s.autosize = true;
  // Half is the neutral position: the grid's centre then lies on the view axis.
  s.positionX = s.positionY = 0.5f;
  s.positionZ = 0.0f;
  return s;
}

std::vector<screenarray::ScreenVertex> Write(const screenarray::ScreenLayout& layout, const float* delays,
                                             float writeOffset = 0.0f, const float* offsets = nullptr) {
  // Four vertices per screen. The writer gets a bare pointer without a length, so the vector must
  // have its full size before the call.
  std::vector<screenarray::ScreenVertex> v(4 * layout.countX * layout.countY * layout.countZ);
  screenarray::WriteScreenQuads(layout, delays, writeOffset, offsets, v.data());
  return v;
}

// The delay table has its full size even for a small grid, because entries are found by fixed
// strides of 2500, 50 and 1 for x, y and z, not by the layout's counts.
struct Grid {
  // A member initialiser cannot use plain parentheses, and braces would be read as a list of two
  // floats, hence the copy form.
  std::vector<float> delays = std::vector<float>(screenarray::kMaxScreens, 0.0f);
};

TEST(ScreenLayout, DefaultsCoverAFixedAreaInFrontOfTheViewer) {
  screenarray::ScreenLayout l = screenarray::LayOutScreens(Defaults());
  // The area is 133.33 wide, so each of five cells gets 26.67 and loses the 2.5 gap.
  EXPECT_NEAR(l.width, 400 * 0.25 * (4.0 / 3.0) / 5 - 2.5, 1e-4);  // ≈ 24.17
  EXPECT_FLOAT_EQ(l.height, 17.5f);
  // Five widths and four gaps: 5 · 24.17 + 4 · 2.5 = 130.83. In height it is 5 · 17.5 + 10 = 97.5.
  EXPECT_NEAR(l.extentX, 130.83, 0.01);
  EXPECT_FLOAT_EQ(l.extentY, 97.5f);
  // The front layer stands at E = 10·near = 63.5, where the view is 100 units high.
  EXPECT_NEAR(l.frontDepth, -63.5, 1e-4);
  EXPECT_FLOAT_EQ(l.z0, l.frontDepth);
  EXPECT_FLOAT_EQ(l.backDepth, l.z0 - 4 * l.stepZ);
  EXPECT_FLOAT_EQ(l.stepZ, l.width);  // "Interval by Z" 0 leaves one screen width between layers
  EXPECT_FLOAT_EQ(l.centreX, 0.0f);
  EXPECT_FLOAT_EQ(l.centreZ, l.z0 - 2 * l.stepZ);
  // The first screen's left edge and top edge are the grid's.
  EXPECT_NEAR(l.x0 - l.width / 2, -l.extentX / 2, 1e-4);
  EXPECT_NEAR(l.y0 + l.height / 2, l.extentY / 2, 1e-4);
}

TEST(ScreenLayout, PositionsShiftTheGridByHalfItsExtentPlusTheView) {
  arraygrid::GridSettings s = Defaults();
  s.positionX = 1.0f;
  s.positionY = 0.0f;
  screenarray::ScreenLayout l = screenarray::LayOutScreens(s);
  // The offset from the middle is (position − 0.5) · (extent + 100), so position 1 gives 115.42 in
  // x and position 0 gives −98.75 in y.
  EXPECT_NEAR(l.centreX, 0.5 * (130.8333 + 100), 1e-3);
  EXPECT_NEAR(l.centreY, -0.5 * (97.5 + 100), 1e-3);
  EXPECT_NEAR(l.x0, l.centreX - l.extentX / 2 + l.width / 2, 1e-4);
  // Rows are counted downwards from the top, so y0 starts at the upper edge and goes half a height
  // down, while x0 starts at the left edge.
  EXPECT_NEAR(l.y0, l.centreY + l.extentY / 2 - l.height / 2, 1e-4);
}

TEST(ScreenLayout, AutosizeKeepsTheCoveredAreaWhateverTheCounts) {
  const screenarray::ScreenLayout reference = screenarray::LayOutScreens(Defaults());
  // The extent is n · (area / n − gap) + (n − 1) · gap = area − gap, so n cancels out. This holds
  // even at 50 rows, where the height is 2 − 2.5 = −0.5: 50 · −0.5 + 49 · 2.5 is again 97.5.
  const int counts[][2] = {{10, 1}, {1, 10}, {50, 50}, {3, 7}};
  for (auto c : counts) {
    arraygrid::GridSettings s = Defaults();
    s.countX = c[0];
    s.countY = c[1];
    screenarray::ScreenLayout l = screenarray::LayOutScreens(s);
    EXPECT_NEAR(l.extentX, reference.extentX, 1e-3) << c[0] << " × " << c[1];
    EXPECT_NEAR(l.extentY, reference.extentY, 1e-3) << c[0] << " × " << c[1];
  }
  arraygrid::GridSettings narrow = Defaults();
  narrow.countX = 10;
  narrow.countY = 1;
  screenarray::ScreenLayout l = screenarray::LayOutScreens(narrow);
  EXPECT_NEAR(l.width, 400 * 0.25 * (4.0 / 3.0) / 10 - 2.5, 1e-4);  // narrower
  EXPECT_FLOAT_EQ(l.height, 97.5f);                                 // and taller
}

TEST(ScreenLayout, AutosizeWithLargeIntervalsGivesNegativeSizesThatMirror) {
  arraygrid::GridSettings s = Defaults();
  s.intervalX = 100.0f;  // 26.67 − 50
  screenarray::ScreenLayout l = screenarray::LayOutScreens(s);
  ASSERT_LT(l.width, 0.0f);
  Grid g;
  std::vector<screenarray::ScreenVertex> v = Write(l, g.delays.data());
  // Vertex 0 is the corner at +width / 2, here about −11.67, since the sign of the width is kept.
  EXPECT_LT(v[0].x, 0.0f);  // the corner with s = 1 lies on the left: the picture reads mirrored
  EXPECT_EQ(v[0].s, 1.0f);
}

TEST(ScreenLayout, WithoutAutosizeTheIntervalsAreDistancesBetweenCentres) {
  arraygrid::GridSettings s = Defaults();
  s.autosize = false;
  s.intervalX = 0.0f;
  s.countZ = 1;
  screenarray::ScreenLayout l = screenarray::LayOutScreens(s);
  EXPECT_FLOAT_EQ(l.height, 25.0f);                  // 400·0.25·|0.25|
  EXPECT_NEAR(l.width, 2 * 0.5 * (4.0 / 3.0) * 25, 1e-4);  // 2·Ratio·a·h
  Grid g;
  std::vector<screenarray::ScreenVertex> v = Write(l, g.delays.data());
  // Every screen of a row stands on the same spot; rows stay 5 apart.
  for (size_t i = 0; i < v.size(); i += 4) EXPECT_FLOAT_EQ(v[i].cx, 0.0f);
  // Centres step by the interval alone, here 10, 5, 0, −5, −10, so screens 25 high overlap. Vertex
  // 4 belongs to the next row because y runs fastest within a layer.
  EXPECT_FLOAT_EQ(v[0].cy, 10.0f);
  EXPECT_FLOAT_EQ(v[4].cy, 5.0f);
}

TEST(ScreenLayout, OneLayerHasEqualFrontAndBackDepthsSoNothingFades) {
  arraygrid::GridSettings s = Defaults();
  s.countZ = 1;
  // The interval is not zero on purpose: with one layer there are no steps between layers, so it
  // must not add any depth.
  s.intervalZ = 30.0f;
  screenarray::ScreenLayout l = screenarray::LayOutScreens(s);
  EXPECT_EQ(l.frontDepth, l.backDepth);
  EXPECT_EQ(l.centreZ, l.z0);
}

TEST(ScreenLayout, PositionByZOnePutsTheBackLayerAtTheEye) {
  arraygrid::GridSettings s = Defaults();
  s.autosize = false;
  s.intervalZ = 10.0f;
  s.positionZ = 1.0f;
  screenarray::ScreenLayout l = screenarray::LayOutScreens(s);
  // The layers span 4 · 10 = 40 units. The view looks along −z, so a back layer at 0 puts the
  // front one at +40.
  EXPECT_FLOAT_EQ(l.frontDepth, 40.0f);  // behind the viewer
  EXPECT_FLOAT_EQ(l.backDepth, 0.0f);
}

TEST(ScreenQuads, CornersCentresAndDelaysInBackToFrontOrder) {
  arraygrid::GridSettings s = Defaults();
  // Three axes with counts 2, 3 and 2 make a mix-up of x and y visible in the order and the
  // centres.
  s.countX = 2, s.countY = 3, s.countZ = 2;
  screenarray::ScreenLayout l = screenarray::LayOutScreens(s);
  Grid g;
  // Every screen gets its own delay, for example 0.121 for x = 1, y = 2, z = 1 at entry 2601, so a
  // wrong stride or loop order shows up in r.
  for (int x = 0; x < 2; ++x)
    for (int y = 0; y < 3; ++y)
      for (int z = 0; z < 2; ++z) g.delays[x * 2500 + y * 50 + z] = 0.001f * (100 * x + 10 * y + z);
  const float writeOffset = 5.0f / 128;
  std::vector<screenarray::ScreenVertex> v = Write(l, g.delays.data(), writeOffset);
  ASSERT_EQ(v.size(), 48u);

  const float hw = l.width / 2, hh = l.height / 2;
  // Each row holds x, y, z, s, t, going from bottom right to top right, top left and bottom left.
  // The corners are relative to the screen's centre, which travels separately in cx, cy and cz.
  const float corners[4][5] = {{hw, -hh, 0, 1, 0}, {hw, hh, 0, 1, 1}, {-hw, hh, 0, 0, 1}, {-hw, -hh, 0, 0, 0}};
  int k = 0;
  for (int z = 1; z >= 0; --z)  // back layer first, then x, then y
    for (int x = 0; x < 2; ++x)
      for (int y = 0; y < 3; ++y, ++k)
        for (int c = 0; c < 4; ++c) {
          const screenarray::ScreenVertex& p = v[4 * k + c];
          SCOPED_TRACE(testing::Message() << "screen " << k << " corner " << c);
          EXPECT_EQ(p.x, corners[c][0]);
          EXPECT_EQ(p.y, corners[c][1]);
          EXPECT_EQ(p.z, 0.0f);
          EXPECT_EQ(p.s, corners[c][3]);
          EXPECT_EQ(p.t, corners[c][4]);
          EXPECT_FLOAT_EQ(p.cx, l.x0 + x * l.stepX);
          EXPECT_FLOAT_EQ(p.cy, l.y0 - y * l.stepY);
          EXPECT_FLOAT_EQ(p.cz, l.z0 - z * l.stepZ);
          EXPECT_FLOAT_EQ(p.r, writeOffset + 0.001f * (100 * x + 10 * y + z));
        }
  // Back layers have to come first in the buffer, and this pins both ends of that order.
  EXPECT_EQ(v.front().cz, l.backDepth);
  EXPECT_EQ(v.back().cz, l.frontDepth);
}

TEST(ScreenQuads, CentresAreFormedInDoublePrecisionAndRoundedOnce) {
  // cx = x0 + x·stepX, cy = y0 − y·stepY and cz = z0 − z·stepZ, each product and
  // sum in double and the result stored as a float: float arithmetic would round
  // the product first and miss by an ulp at many positions.
  struct Case {
    bool autosize;
    // Used for all three axes; 50 is the largest count that the table's strides leave room for
    // without entries colliding.
    int count;
    float intervalX, intervalY, intervalZ, positionX;
  };
  const Case cases[] = {{true, 50, 5.0f, 5.0f, 0.0f, 0.5f},
                        {true, 37, 3.7f, 11.3f, 7.9f, 0.83f},
                        {false, 50, 2.3f, 7.1f, 3.3f, 0.31f}};
  Grid g;
  for (const Case& c : cases) {
    arraygrid::GridSettings s = Defaults();
    s.autosize = c.autosize;
    s.countX = s.countY = s.countZ = c.count;
    s.intervalX = c.intervalX, s.intervalY = c.intervalY, s.intervalZ = c.intervalZ;
    s.positionX = c.positionX;
    const screenarray::ScreenLayout l = screenarray::LayOutScreens(s);
    const std::vector<screenarray::ScreenVertex> v = Write(l, g.delays.data());
    size_t i = 0;
    for (int z = c.count - 1; z >= 0; --z)
      for (int x = 0; x < c.count; ++x)
        for (int y = 0; y < c.count; ++y, i += 4) {
          // The comparison is exact on purpose: EXPECT_FLOAT_EQ accepts a difference of up to 4
          // ulps and would hide the rounding this test looks for.
          ASSERT_EQ(v[i].cx, static_cast<float>(l.x0 + x * static_cast<double>(l.stepX))) << c.count << " x " << x;
          ASSERT_EQ(v[i].cy, static_cast<float>(l.y0 - y * static_cast<double>(l.stepY))) << c.count << " y " << y;
          ASSERT_EQ(v[i].cz, static_cast<float>(l.z0 - z * static_cast<double>(l.stepZ))) << c.count << " z " << z;
        }
  }
}

TEST(ScreenQuads, DelayModeOffGivesEveryScreenTheCentreOfSlotZero) {
  arraygrid::GridSettings s = Defaults();
  s.countX = 7, s.countY = 4, s.countZ = 3;
  Grid g;
  // The leading 7, 4, 3 have to agree with the counts in s, and 2500, 50, 1 with the strides by
  // which the writer reads the table.
  arraygrid::DelayPattern off{7, 4, 3, 0, 63, false, 128, 1.0f / 256, 2500, 50, 1, 50, true};
  arraygrid::FillDelayTable(off, g.delays.data());
  for (const screenarray::ScreenVertex& p : Write(screenarray::LayOutScreens(s), g.delays.data()))
    ASSERT_EQ(p.r, 0.00390625f);
}

TEST(ScreenOffsets, FollowTheSeedAndStayWithinTheAmplitude) {
  std::vector<float> a(screenarray::kOffsetCount), b(screenarray::kOffsetCount), other(screenarray::kOffsetCount);
  screenarray::FillRandomOffsets(0.25f, 16383, a.data(), a.size());
  screenarray::FillRandomOffsets(0.25f, 16383, b.data(), b.size());
  screenarray::FillRandomOffsets(0.25f, 16384, other.data(), other.size());
  EXPECT_EQ(a, b);
  EXPECT_NE(a, other);
  auto [lo, hi] = std::minmax_element(a.begin(), a.end());
  // The amplitude is the first argument times 100, so 0.25 allows −25 to 25.
  EXPECT_GE(*lo, -25.0f);
  EXPECT_LE(*hi, 25.0f);
  // Neighbouring draws lie 50 / 32767, about 0.0015, apart, so several of the lowest values fall
  // below this bound.
  EXPECT_LT(*lo, -24.99f);  // 375,000 draws reach both ends
  EXPECT_GT(*hi, 24.99f);

  // Seed 0: the first draw is 38 (state 2531011), so the first offset is 38/32767·200 − 100.
  screenarray::FillRandomOffsets(1.0f, 0, a.data(), 3);
  // The expected value is about −99.768, close to the lower end because the draw is small.
  EXPECT_FLOAT_EQ(a[0], static_cast<float>(38 / 32767.0 * 200 - 100));
}

// Offsets are packed by drawing order, unlike delays, which go by grid position: the first triple
// belongs to the first screen of the back layer.
TEST(ScreenOffsets, MoveEachScreenCentreByItsOwnTripleInDrawingOrder) {
  arraygrid::GridSettings s = Defaults();
  s.countX = 3, s.countY = 2, s.countZ = 2;
  screenarray::ScreenLayout l = screenarray::LayOutScreens(s);
  Grid g;
  std::vector<float> offsets(screenarray::kOffsetCount);
  screenarray::FillRandomOffsets(0.5f, 7, offsets.data(), offsets.size());
  std::vector<screenarray::ScreenVertex> plain = Write(l, g.delays.data());
  std::vector<screenarray::ScreenVertex> moved = Write(l, g.delays.data(), 0.0f, offsets.data());
  for (size_t i = 0; i < moved.size(); ++i) {
    // Four vertices share one triple: vertices 4 to 7 belong to screen 1 and take offsets 3, 4 and
    // 5. A different offset per corner would deform the screen.
    const size_t k = i / 4;
    EXPECT_FLOAT_EQ(moved[i].cx, plain[i].cx + offsets[3 * k]);
    EXPECT_FLOAT_EQ(moved[i].cy, plain[i].cy + offsets[3 * k + 1]);
    EXPECT_FLOAT_EQ(moved[i].cz, plain[i].cz + offsets[3 * k + 2]);
    EXPECT_EQ(moved[i].x, plain[i].x);  // the corners stay: only the centre moves
  }
}

// Applies the column-major matrix to the point (x, y, z, 1).
std::array<float, 3> Apply(const float m[16], float x, float y, float z) {
  // The bottom row is not evaluated, so the result is right only when that row is 0 0 0 1, as for
  // a rotation about a point.
  return {m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
          m[2] * x + m[6] * y + m[10] * z + m[14]};
}

TEST(ScreenGridRotation, TurnsAboutTheGridCentreZThenYThenX) {
  arraygrid::GridSettings s = Defaults();
  // Moves the centre to x = 69.25, so that a rotation about the origin or the view axis cannot
  // pass for one about the grid's centre.
  s.positionX = 0.8f;
  screenarray::ScreenLayout l = screenarray::LayOutScreens(s);
  const float cx = l.centreX, cy = l.centreY, cz = l.centreZ;
  struct Case {
    // Parameters where 0.5 means no turn and the angle is (r − 0.5) · 360 degrees, so 0.75 is 90.
    float rx, ry, rz;
    std::array<float, 3> in, out;  // relative to the centre
  };
  const Case cases[] = {
      {0.5f, 0.5f, 0.5f, {1, 2, 3}, {1, 2, 3}},
      {0.75f, 0.5f, 0.5f, {0, 1, 0}, {0, 0, 1}},   // +90° about X
      {0.5f, 0.75f, 0.5f, {0, 0, 1}, {1, 0, 0}},   // +90° about Y
      {0.5f, 0.5f, 0.75f, {1, 0, 0}, {0, 1, 0}},   // +90° about Z
      {0.75f, 0.5f, 0.75f, {1, 0, 0}, {0, 0, 1}},  // Z first, then X
      {0.5f, 0.0f, 0.5f, {1, 0, 2}, {-1, 0, -2}},  // −180° about Y
  };
  // The Z-then-X row fixes the order: (1, 0, 0) goes to (0, 1, 0) and then to (0, 0, 1). With X
  // first it would end at (0, 1, 0).
  for (const Case& c : cases) {
    float m[16];
    arraygrid::GridRotation(l.centreX, l.centreY, l.centreZ, c.rx, c.ry, c.rz, m);
    auto p = Apply(m, cx + c.in[0], cy + c.in[1], cz + c.in[2]);
    SCOPED_TRACE(testing::Message() << c.rx << " " << c.ry << " " << c.rz);
    // The tolerance is absolute because subtracting a centre of about 100 units leaves rounding
    // errors that are large relative to an expected 0.
    EXPECT_NEAR(p[0] - cx, c.out[0], 1e-4);
    EXPECT_NEAR(p[1] - cy, c.out[1], 1e-4);
    EXPECT_NEAR(p[2] - cz, c.out[2], 1e-4);
  }
}

}  // namespace
