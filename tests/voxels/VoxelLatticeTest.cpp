// The voxel lattice and its depth layers, checked on plain memory: the worked
// grids, the running sums of the largest grid, and the slot, depth and alpha
// of each layer.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "VoxelLattice.h"

namespace voxels {
// Found by argument lookup from inside GoogleTest.
bool operator==(const LatticePoint& a, const LatticePoint& b) { return a.x == b.x && a.y == b.y; }
void PrintTo(const LatticePoint& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
}  // namespace voxels

namespace {

using namespace voxels;
using namespace snapshot;

// The written points, with one NaN sentinel after them to catch overruns.
std::vector<LatticePoint> Lattice(int countX, int countY) {
  std::vector<LatticePoint> points(kMaxLatticePoints + 1, LatticePoint{NAN, NAN});
  const int written = WriteLattice({countX, countY}, points.data());
  EXPECT_EQ(written, LatticePointCount({countX, countY}));
  EXPECT_TRUE(std::isnan(points[written].x)) << "wrote past point " << written;
  points.resize(written);
  return points;
}

TEST(VoxelLattice, SmallGridsAreColumnMajorFromTheTopLeft) {
  struct Case {
    int countX, countY;
    std::vector<LatticePoint> points;
  };
  const Case cases[] = {
      {1, 1, {{0, 0}}},  // a single point samples the centre of the frame
      {1, 3, {{0, 0.5f}, {0, 0}, {0, -0.5f}}},
      {3, 1, {{-0.5f, 0}, {0, 0}, {0.5f, 0}}},
      {2, 2, {{-0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}}},
      {2, 3, {{-0.5f, 0.5f}, {-0.5f, 0}, {-0.5f, -0.5f}, {0.5f, 0.5f}, {0.5f, 0}, {0.5f, -0.5f}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Lattice(c.countX, c.countY), c.points) << c.countX << "x" << c.countY;
}

// Each axis recomputed on its own as a float running sum of the double step.
std::vector<float> Axis(int count, float start, float sign) {
  std::vector<float> values;
  const float step = count > 1 ? static_cast<float>(1.0 / (count - 1)) : 0.0f;
  float v = count > 1 ? start : 0.0f;
  for (int k = 0; k < count; ++k, v += sign * step) values.push_back(v);
  return values;
}

TEST(VoxelLattice, LargeGridsAreFloatRunningSums) {
  const int sizes[][2] = {{500, 500}, {37, 411}, {500, 1}, {1, 500}};
  for (const auto& size : sizes) {
    const int countX = size[0], countY = size[1];
    const auto points = Lattice(countX, countY);
    const auto xs = Axis(countX, -0.5f, 1.0f), ys = Axis(countY, 0.5f, -1.0f);
    int mismatches = 0;
    for (int i = 0; i < countX; ++i)
      for (int j = 0; j < countY; ++j) mismatches += !(points[i * countY + j] == LatticePoint{xs[i], ys[j]});
    EXPECT_EQ(mismatches, 0) << countX << "x" << countY;
  }
}

TEST(VoxelLattice, LargestGridFillsTheBufferExactly) {
  EXPECT_EQ(kLatticeBufferBytes, 2000000u);
  const auto points = Lattice(500, 500);
  ASSERT_EQ(points.size() * sizeof(LatticePoint), kLatticeBufferBytes);
  EXPECT_EQ(points.front(), (LatticePoint{-0.5f, 0.5f}));
  // The running sums stop just short of the far corner (0.5, −0.5).
  EXPECT_EQ(points.back(), (LatticePoint{0x1.ffff6cp-2f, -0x1.ffff6cp-2f}));
}

TEST(VoxelLattice, CountsOutsideTheBufferAreHeld) {
  EXPECT_EQ(LatticePointCount({0, -3}), 1);
  EXPECT_EQ(LatticePointCount({501, 100000}), kMaxLatticePoints);
  EXPECT_EQ(Lattice(0, 0), (std::vector<LatticePoint>{{0, 0}}));
  EXPECT_EQ(Lattice(700, 600).size(), static_cast<size_t>(kMaxLatticePoints));
}

std::vector<Layer> Layers(const LayerSettings& settings) {
  std::vector<Layer> layers(kMaxLayers + 1, Layer{-1, NAN, NAN});
  const int count = ComputeLayers(settings, layers.data());
  EXPECT_EQ(layers[count].slot, -1) << "wrote past layer " << count;
  layers.resize(count);
  return layers;
}

std::vector<int> Slots(const LayerSettings& settings) {
  std::vector<int> slots;
  for (const Layer& layer : Layers(settings)) slots.push_back(layer.slot);
  return slots;
}

TEST(VoxelLayers, FrozenLayersLookBackOneSlotEachAndWrap) {
  struct Case {
    LayerSettings settings;
    std::vector<int> slots;
  };
  const Case cases[] = {
      {{5, 2, true}, {2, 1, 0, 127, 126}},
      {{5, 0, false}, {0, 0, 0, 0, 0}},  // freeze off: every layer shows the frame just captured
      {{3, 40, false}, {40, 40, 40}},
      {{1, 9, true}, {9}},
      {{0, 9, true}, {9}},  // a count below 1 still draws one layer
  };
  for (const Case& c : cases)
    EXPECT_EQ(Slots(c.settings), c.slots) << c.settings.countZ << " layers from " << c.settings.writeIndex;

  const auto lap = Slots({200, 127, true});  // held to the 128 slots: each once, newest first
  ASSERT_EQ(lap.size(), 128u);
  for (int i = 0; i < 128; ++i) EXPECT_EQ(lap[i], 127 - i);
}

TEST(VoxelLayers, DepthsStepBackFromTheFrontInSinglePrecision) {
  const auto one = Layers({1, 0, true});
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].z, 0.5f);

  const auto thirteen = Layers({13, 0, false});
  float z = 0.5f;
  for (const Layer& layer : thirteen) {
    EXPECT_EQ(layer.z, z);
    z -= static_cast<float>(1.0 / 13);
  }
  // The float subtractions end a little off the exact 0.5 − 12/13.
  EXPECT_EQ(thirteen.back().z, -0x1.b13b12p-2f);

  const auto all = Layers({128, 0, false});
  for (int i = 0; i < 128; ++i) EXPECT_EQ(all[i].z, 0.5f - i / 128.0f) << i;
}

TEST(VoxelLayers, FadeLowersAlphaLogarithmically) {
  for (const Layer& layer : Layers({128, 0, true, 0.0f})) EXPECT_EQ(layer.alpha, 1.0f);

  const auto faded = Layers({128, 0, true, 1.0f});
  EXPECT_EQ(faded[0].alpha, INFINITY);  // ln 0
  EXPECT_EQ(faded[1].alpha, 1.0f - static_cast<float>(std::log(static_cast<double>(10.0f / 128))));
  for (int i = 1; i <= 12; ++i) EXPECT_GT(faded[i].alpha, 1.0f) << i;
  EXPECT_LT(faded[13].alpha, 1.0f);
  EXPECT_EQ(faded[127].alpha, 1.0f - static_cast<float>(std::log(9.921875)));
  EXPECT_NEAR(faded[127].alpha, -1.29474f, 1e-5);

  const auto half = Layers({4, 0, true, 0.5f});  // 1 − 0.5·ln(10·i/4)
  EXPECT_EQ(half[2].alpha, 1.0f - 0.5f * static_cast<float>(std::log(5.0)));
}

}  // namespace
