// The multi-sphere's vertices and index lists, checked on plain memory against
// worked values of the geometry and the structure of the largest sphere.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "SeededGenerator.h"
#include "SphereGeometry.h"

namespace {

using namespace multisphere;

constexpr float kCos90 = -4.371139e-08f;  // cos of π/2 rounded to float, rounded to float
constexpr float kSin180 = -8.742278e-08f;
constexpr float kRoot = 0.70710677f;       // cos 45° and sin 45°, rounded alike
constexpr uint32_t kUnwritten = 0xDEADBEEF;

std::vector<SphereVertex> Vertices(const SphereSettings& settings) {
  std::vector<SphereVertex> vertices(kVertexCapacity, SphereVertex{NAN, NAN, NAN, NAN, NAN});
  const int written = WriteSphereVertices(settings, vertices.data());
  EXPECT_EQ(written, VertexCount(settings.countX, settings.countY));
  EXPECT_TRUE(std::isnan(vertices[written].x)) << "wrote past the count";
  vertices.resize(written);
  return vertices;
}

SphereSettings Sphere(int countX, int countY, uint32_t width = 640, uint32_t height = 480,
                      uint32_t hardwareWidth = 640, uint32_t hardwareHeight = 480) {
  SphereSettings settings;
  settings.countX = countX, settings.countY = countY;
  SetTextureRange(width, height, hardwareWidth, hardwareHeight, settings);
  return settings;
}

// The list of a draw mode, checked to stop at the count it reports.
std::vector<uint32_t> Indices(int mode, int countX, int countY, uint32_t seed = 0) {
  std::vector<uint32_t> indices(kQuadIndexCapacity + 1, kUnwritten);
  const int written = WriteIndices(mode, countX, countY, seed, indices.data());
  EXPECT_EQ(indices[written], kUnwritten) << "wrote past the count, mode " << mode;
  indices.resize(written);
  return indices;
}

struct Rotation {
  bool aboutX;
  float from[3];
  float degrees;
  float to[3];
};

// Exact results: each coordinate is c·u ± d·w rounded once to float.
TEST(SphereRotation, TurnsByRoundedCosineAndSineFromTheOldCoordinates) {
  const Rotation cases[] = {
      {false, {0, 0, -1}, 90, {-1, 0, -kCos90}},             // longitude 0 to the next quarter
      {false, {1, 0, 0}, 90, {kCos90, 0, -1}},
      {false, {0.6f, 0.8f, 0}, 180, {-0.6f, 0.8f, -kSin180 * 0.6f}},
      {true, {0, 0, -1}, 45, {0, -kRoot, -kRoot}},           // the equator's start, one ring south
      {true, {0, 0, -1}, -45, {0, kRoot, -kRoot}},           // and one ring north
      {true, {0, 1, 0}, 90, {0, kCos90, -1}},                // z' must use the old y
      {true, {2, 3, 4}, 0, {2, 3, 4}},
  };
  for (const Rotation& r : cases) {
    float p[3] = {r.from[0], r.from[1], r.from[2]};
    (r.aboutX ? RotateAboutX : RotateAboutY)(p, r.degrees);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(p[i], r.to[i]) << (r.aboutX ? "X " : "Y ") << r.degrees << "° coordinate " << i;
  }
}

// Four vertices per ring, two rings per hemisphere, full-size input.
TEST(SphereVertices, SmallestSphereMatchesTheWorkedValues) {
  const float h = std::sqrt(0.5f);
  const float ring[3][2] = {{0, 1}, {-h, h}, {h, h}};  // y and the horizontal radius of rings 0, 1, 2
  const float ringT[3] = {0.5f, 0.75f, 0.25f};
  const float s[4] = {0.975f, 0.7375f, 0.5f, 0.2625f};
  const float around[4][2] = {{0, -1}, {-1, 0}, {0, 1}, {1, 0}};  // x and z at longitude 0, 90, 180, 270

  const auto v = Vertices(Sphere(4, 2));
  ASSERT_EQ(v.size(), 12u);
  for (int q = 0; q < 3; ++q)
    for (int k = 0; k < 4; ++k) {
      const SphereVertex& got = v[q * 4 + k];
      SCOPED_TRACE(testing::Message() << "ring " << q << " vertex " << k);
      // Zeros come out as a few multiples of kCos90, the float cosine of 90°.
      EXPECT_NEAR(got.x, around[k][0] * ring[q][1], 4e-7);
      EXPECT_NEAR(got.y, ring[q][0], 4e-7);
      EXPECT_NEAR(got.z, around[k][1] * ring[q][1], 4e-7);
      EXPECT_FLOAT_EQ(got.s, s[k]);
      EXPECT_EQ(got.t, ringT[q]);
    }
  // Positions come from repeated float rotations, not from closed form.
  EXPECT_EQ(v[1].z, -kCos90);
  EXPECT_EQ(v[4].y, -kRoot);
  EXPECT_EQ(v[8].y, kRoot);
}

struct TextureCase {
  uint32_t width, height, hardwareWidth, hardwareHeight;
  float sMax, tMax;
};

// Only the used part of the input texture is mapped; s keeps 0.025 from both edges.
TEST(SphereVertices, TextureCoordinatesFollowTheUsedPartOfTheInput) {
  const TextureCase cases[] = {
      {640, 480, 640, 480, 0.975f, 1.0f},
      {320, 480, 640, 480, 0.475f, 1.0f},  // half the hardware width
      {640, 240, 1024, 512, 0.6f, 0.46875f},
  };
  for (const TextureCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " of " << c.hardwareWidth << "x"
                                    << c.hardwareHeight);
    const SphereSettings settings = Sphere(8, 3, c.width, c.height, c.hardwareWidth, c.hardwareHeight);
    EXPECT_FLOAT_EQ(settings.sMax, c.sMax);
    EXPECT_EQ(settings.tMax, c.tMax);
    const auto v = Vertices(settings);
    const float sStep = (c.sMax - 0.025f) / 8;
    for (int q = 0; q < 5; ++q) {
      EXPECT_FLOAT_EQ(v[q * 8].s, c.sMax);
      EXPECT_NEAR(v[q * 8 + 7].s, 0.025f + sStep, 1e-6);
    }
    const float tStep = c.tMax / 6;
    const float ringT[5] = {c.tMax / 2, c.tMax / 2 + tStep, c.tMax / 2 + 2 * tStep, c.tMax / 2 - tStep,
                            c.tMax / 2 - 2 * tStep};
    for (int q = 0; q < 5; ++q) EXPECT_NEAR(v[q * 8 + 3].t, ringT[q], 1e-6) << "ring " << q;
  }
}

// At the largest counts every ring sits at its latitude, southern rings below the
// equator, northern ones above, each starting at longitude 0. The float cosine
// and sine of 0.9° make each turn about Y shrink the point a little, and each
// ring starts where the last one ended, so the radius drifts down ring by ring to
// about 0.99972 near the poles: the rounding is accumulated, not recomputed.
TEST(SphereVertices, LargestSphereStaysOnItsLatitudesWithAccumulatedDrift) {
  const int countX = kMaxCountX, countY = kMaxCountY;
  const auto v = Vertices(Sphere(countX, countY));
  ASSERT_EQ(v.size(), 79600u);
  const double kDegree = 3.141592653589793 / 180, kDrift = 5e-4;
  auto radius = [](const SphereVertex& p) {
    return std::sqrt(double(p.x) * p.x + double(p.y) * p.y + double(p.z) * p.z);
  };
  for (int q = 0; q < RingCount(countY); ++q) {
    const int steps = q < countY ? -q : q - countY + 1;  // signed latitude in steps of 0.9°
    const double y = std::sin(steps * 0.9 * kDegree);
    for (int k = 0; k < countX; ++k) {
      const SphereVertex& p = v[q * countX + k];
      ASSERT_NEAR(p.y, y, kDrift) << "ring " << q << " vertex " << k;
      ASSERT_NEAR(radius(p), 1.0, kDrift) << "ring " << q << " vertex " << k;
    }
    EXPECT_NEAR(v[q * countX].t, 0.5 - steps * 0.005, 1e-6) << "ring " << q;
    EXPECT_NEAR(v[q * countX].x, 0.0, kDrift) << "ring " << q << " starts at longitude 0";
    EXPECT_LT(v[q * countX].z, 0.0f);
  }
  EXPECT_NEAR(radius(v[0]), 1.0, 1e-7);
  for (int lastRing : {countY - 1, RingCount(countY) - 1})
    EXPECT_NEAR(radius(v[lastRing * countX]), 0.99972, 5e-5) << "ring " << lastRing;
}

struct IndexCase {
  int mode, countX, countY;
  IndexBuffer buffer;
  std::vector<uint32_t> indices;
};

TEST(SphereIndices, WorkedListsOfEachDrawMode) {
  const std::vector<uint32_t> quads = {0, 1, 5, 4, 1, 2, 6,  5, 2, 3, 7,  6, 3, 0, 4, 7,
                                       0, 1, 9, 8, 1, 2, 10, 9, 2, 3, 11, 10, 3, 0, 8, 11};
  const IndexCase cases[] = {
      {kPoints, 4, 2, IndexBuffer::kNone, {}},
      {kSmoothPoints, 4, 2, IndexBuffer::kNone, {}},
      {kRings, 4, 2, IndexBuffer::kRing, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {kGreatCircles, 4, 2, IndexBuffer::kMeridian, {0, 4, 6, 2, 10, 8, 1, 5, 7, 3, 11, 9}},
      {kOutlinedQuads, 4, 2, IndexBuffer::kQuad, quads},
      {kFilledQuads, 4, 2, IndexBuffer::kQuad, quads},
      {kRings, 4, 1, IndexBuffer::kRing, {0, 1, 2, 3}},      // the equator alone
      {kGreatCircles, 4, 1, IndexBuffer::kMeridian, {0, 2, 1, 3}},  // each loop is j, j + countX/2
      {kOutlinedQuads, 4, 1, IndexBuffer::kQuad, {}},                // no band between rings
      {kGreatCircles, 2, 3, IndexBuffer::kMeridian, {0, 2, 4, 5, 3, 1, 7, 9, 8, 6}},
      {kOutlinedQuads, 2, 2, IndexBuffer::kQuad, {0, 1, 3, 2, 1, 0, 2, 3, 0, 1, 5, 4, 1, 0, 4, 5}},
  };
  for (const IndexCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", " << c.countX << "x" << c.countY);
    EXPECT_EQ(BufferFor(c.mode), c.buffer);
    EXPECT_EQ(Indices(c.mode, c.countX, c.countY), c.indices);
  }
}

// Counts at the limits fit the buffers; the meridian loops and the ring list each
// use every vertex once, and a quad touches each vertex twice per band it borders.
TEST(SphereIndices, LargestListsFitTheirBuffersAndCoverEveryVertex) {
  const int countX = kMaxCountX, countY = kMaxCountY, n = VertexCount(countX, countY);
  const auto ring = Indices(kRings, countX, countY);
  const auto meridian = Indices(kGreatCircles, countX, countY);
  const auto quad = Indices(kOutlinedQuads, countX, countY);
  EXPECT_LE(static_cast<int>(ring.size()), kRingIndexCapacity);
  EXPECT_EQ(meridian.size(), 79600u);
  EXPECT_EQ(static_cast<int>(quad.size()), QuadIndexCount(countX, countY));
  EXPECT_LE(static_cast<int>(quad.size()), kQuadIndexCapacity);

  auto uses = [n](const std::vector<uint32_t>& list) {
    std::vector<int> count(n);
    for (uint32_t i : list) {
      EXPECT_LT(i, static_cast<uint32_t>(n));
      if (i < static_cast<uint32_t>(n)) ++count[i];
    }
    return count;
  };
  EXPECT_EQ(uses(ring), std::vector<int>(n, 1));
  EXPECT_EQ(uses(meridian), std::vector<int>(n, 1));
  const auto quadUses = uses(quad);
  for (int q = 0; q < RingCount(countY); ++q) {
    const bool outermost = q == countY - 1 || q == RingCount(countY) - 1;
    for (int k = 0; k < countX; ++k) ASSERT_EQ(quadUses[q * countX + k], outermost ? 2 : 4) << q << " " << k;
  }
}

TEST(SphereIndices, RandomOrderIsFixedBySeedAndStaysInRange) {
  // Seed 1 draws 41, 18467, 6334, ...; scaled by 12/32767 and truncated.
  EXPECT_EQ(Indices(kRandomLines, 4, 2, 1), (std::vector<uint32_t>{0, 6, 2, 9, 7, 5, 4, 10, 9, 8, 2, 10}));

  const auto first = Indices(kRandomLines, 100, 25, 1234);
  SeededGenerator::Next();  // whatever drew in between, the seed restarts the sequence
  EXPECT_EQ(Indices(kRandomLines, 100, 25, 1234), first);
  EXPECT_NE(Indices(kRandomLines, 100, 25, 1235), first);

  // 6 × 86: 1026 vertices, and 1026/32767 rounds up, so seed 26's draw 226 (32767)
  // scales to 1026 and is held at the last vertex.
  const auto held = Indices(kRandomLines, 6, 86, 26);
  ASSERT_EQ(held.size(), 1026u);
  EXPECT_EQ(held[226], 1025u);
  for (uint32_t i : held) ASSERT_LT(i, 1026u);
  for (uint32_t i : Indices(kRandomLines, kMaxCountX, kMaxCountY, 32767)) ASSERT_LT(i, 79600u);
}

}  // namespace
