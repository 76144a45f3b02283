// The tunnel's delay table and ring vertices, checked on plain memory against
// the worked values of the geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "SeededGenerator.h"
#include "TunnelGeometry.h"

namespace {

using namespace tunnel;

constexpr float b = 0.00390625f;  // half a slice of a 128-slice history

struct Vertex {
  float x, y, z, u, v, frame;
};

std::vector<float> Delays(const DelaySettings& s) {
  std::vector<float> delays(kDelayTableSize, NAN);
  ComputeDelays(s, delays.data());
  return delays;
}

DelaySettings Mode(int mode, int rings, int segments, int delayValue = 63, bool reverse = false) {
  DelaySettings s;
  s.mode = mode, s.ringCount = rings, s.segmentCount = segments, s.delayValue = delayValue, s.reverse = reverse;
  return s;
}

// The four vertices of each quad, quad q at [4q, 4q + 4).
std::vector<Vertex> Rings(const RingSettings& s, const std::vector<float>& delays) {
  std::vector<Vertex> vertices(4 * s.ringCount * s.segmentCount);
  BuildRings(s, delays.data(), &vertices[0].x);
  return vertices;
}

std::vector<float> Uniform(float d) { return std::vector<float>(kDelayTableSize, d); }

// The reference generator: s = s·214013 + 2531011, bits 16..30.
struct Lcg {
  uint32_t s;
  int Next() {
    s = s * 214013u + 2531011u;
    return static_cast<int>(s >> 16 & 0x7FFF);
  }
};

TEST(TunnelDelays, OffLooksAtTheCurrentSlice) {
  auto delays = Delays(Mode(kOff, 4, 11));
  for (int q = 0; q < 44; ++q) EXPECT_EQ(delays[q], b);
  EXPECT_TRUE(std::isnan(delays[44]));  // only ringCount · segmentCount entries are written
}

TEST(TunnelDelays, InDepthSpreadsTheRingsOverTheHistory) {
  const float forward[] = {b, b - 0.25f, b - 0.5f, b - 0.75f};  // ring i looks back 32·i frames
  for (bool reverse : {false, true}) {
    auto delays = Delays(Mode(kInDepth, 4, 11, 127, reverse));
    for (int i = 0; i < 4; ++i)
      for (int k = 0; k < 11; ++k) EXPECT_EQ(delays[i * 11 + k], forward[reverse ? 3 - i : i]) << i << " " << k;
  }
}

TEST(TunnelDelays, ByRadiusStepsAlongTheSegments) {
  const float step = static_cast<float>(63 / 1397.0);
  for (bool reverse : {false, true}) {
    auto delays = Delays(Mode(kByRadius, 3, 11, 63, reverse));
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 11; ++k) {
        const int j = reverse ? 10 - k : k;
        EXPECT_EQ(delays[i * 11 + k], static_cast<float>(b - j * static_cast<double>(step))) << i << " " << k;
      }
  }
}

TEST(TunnelDelays, ChessAlternatesAndReverseSwaps) {
  auto plain = Delays(Mode(kChess, 2, 4));
  EXPECT_EQ(plain[0], b - 0.5f);  // ring 0, segment 0
  EXPECT_EQ(plain[1], b);
  EXPECT_EQ(plain[4], b);  // ring 1, segment 0
  EXPECT_EQ(plain[5], b - 0.5f);
  auto swapped = Delays(Mode(kChess, 2, 4, 63, true));
  for (int q = 0; q < 8; ++q) EXPECT_EQ(swapped[q], plain[q] == b ? b - 0.5f : b) << q;
}

TEST(TunnelDelays, RandomModesDrawTheTableThenOnePerQuad) {
  const int m = 5, n = 7;
  for (int mode : {kRandDepth, kRandRad, kRandAll}) {
    SeededGenerator::Seed(2024);
    auto delays = Delays(Mode(mode, m, n));
    Lcg lcg{2024};
    float table[100];
    for (float& r : table) r = static_cast<float>(lcg.Next() / 32767.0);
    for (int i = 0; i < m; ++i)
      for (int k = 0; k < n; ++k) {
        double expected = mode == kRandDepth ? b - static_cast<double>(table[i])
                        : mode == kRandRad   ? b - static_cast<double>(table[k])
                                             : b - lcg.Next() / 32767.0;
        EXPECT_EQ(delays[i * n + k], static_cast<float>(expected)) << mode << " " << i << " " << k;
      }
    EXPECT_EQ(SeededGenerator::Next(), lcg.Next()) << "mode " << mode << " drew a different number of values";
  }
}

TEST(TunnelRings, DefaultsPlaceFourRingsAroundTheEye) {
  RingSettings s;  // 4 rings of 11 quads, diameter 1, width 0.5, no interval
  auto v = Rings(s, Uniform(b));
  const float centres[] = {75, 25, -25, -75};
  for (int i = 0; i < 4; ++i) {
    for (int k = 0; k < 11; ++k) {
      const Vertex* quad = &v[4 * (i * 11 + k)];
      EXPECT_EQ(quad[0].z, centres[i] - 25) << i;  // far edge
      EXPECT_EQ(quad[1].z, centres[i] + 25) << i;  // near edge
      EXPECT_EQ(quad[2].z, centres[i] + 25) << i;
      EXPECT_EQ(quad[3].z, centres[i] - 25) << i;
      // "H\V texture" off, "Frames" 0: v runs from 1 to 0 around each quad, u is 1 far and 0 near.
      const float uv[4][2] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
      for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(quad[c].u, uv[c][0]) << i << " " << k << " " << c;
        EXPECT_EQ(quad[c].v, uv[c][1]) << i << " " << k << " " << c;
        EXPECT_EQ(quad[c].frame, b);
      }
    }
  }
  EXPECT_EQ(v[0].x, 0.0f);  // corner 0 at the top
  EXPECT_EQ(v[0].y, 50.0f);
  // Quads join corners k and k + 1; the last quad closes the ring at corner 0.
  for (int k = 0; k < 11; ++k) {
    const Vertex* quad = &v[4 * k];
    const Vertex& next = v[4 * ((k + 1) % 11)];
    EXPECT_EQ(quad[1].x, quad[0].x);
    EXPECT_EQ(quad[2].x, next.x);
    EXPECT_EQ(quad[2].y, next.y);
    EXPECT_NEAR(std::hypot(quad[0].x, quad[0].y), 50.0, 1e-4);
  }
}

TEST(TunnelRings, EvenSegmentCountsPutAnEdgeAtTheTop) {
  RingSettings s;
  s.segmentCount = 4;
  s.ringCount = 1;
  auto v = Rings(s, Uniform(b));
  const double degrees[] = {135, 225, 315, 405};
  for (int k = 0; k < 4; ++k) {
    const float a = static_cast<float>(degrees[k] * 3.141592653589793 / 180);
    EXPECT_EQ(v[4 * k].x, static_cast<float>(static_cast<float>(std::cos(static_cast<double>(a))) * 100.0 / 2)) << k;
    EXPECT_EQ(v[4 * k].y, static_cast<float>(static_cast<float>(std::sin(static_cast<double>(a))) * 100.0 / 2)) << k;
    EXPECT_NEAR(v[4 * k].x, 50 * std::cos(degrees[k] * M_PI / 180), 1e-4);
  }
}

TEST(TunnelRings, FrameCoordinateAddsTheWritePosition) {
  RingSettings s;
  s.ringCount = 2;
  s.writeIndex = 5;
  auto delays = Delays(Mode(kInDepth, 2, 11, 127));
  auto v = Rings(s, delays);
  EXPECT_EQ(v[0].frame, static_cast<float>(5 / 128.0 + b));
  EXPECT_EQ(v[4 * 11].frame, static_cast<float>(5 / 128.0 + static_cast<double>(delays[11])));
  EXPECT_LT(v[4 * 11].frame, 0.0f);  // older slices are reached through the wrap in r
}

TEST(TunnelRings, MirrorModeReversesEveryOtherImageAndFlipsOddRings) {
  RingSettings s;
  s.mirrorMode = true;
  s.ringCount = 2;
  auto v = Rings(s, Uniform(b));
  for (int i = 0; i < 2; ++i) {
    const float far = i % 2 ? 0.0f : 1.0f, near = 1.0f - far;
    for (int k = 0; k < 11; ++k) {
      const Vertex* quad = &v[4 * (i * 11 + k)];
      const bool reversed = k % 2 == 1;
      const float first = reversed ? 0.0f : 1.0f, second = 1.0f - first;
      EXPECT_EQ(quad[0].u, far) << i << " " << k;
      EXPECT_EQ(quad[1].u, near) << i << " " << k;
      EXPECT_EQ(quad[0].v, first) << i << " " << k;
      EXPECT_EQ(quad[2].v, second) << i << " " << k;
    }
  }
}

TEST(TunnelRings, FramesOneLaysOneImageAroundTheRing) {
  RingSettings s;
  s.imageSpan = 1.0f;
  s.horizontalTexture = true;
  s.ringCount = 1;
  auto v = Rings(s, Uniform(b));
  const float I = 1.0f / 12;  // t = 1·11 + 1 quads per image
  float first = 0, second = I;  // the image advances by I per quad, in single precision
  for (int k = 0; k < 11; ++k, first = second, second += I) {
    const Vertex* quad = &v[4 * k];
    EXPECT_EQ(quad[0].u, first) << k;
    EXPECT_NEAR(quad[0].u, k / 12.0, 1e-6) << k;
    EXPECT_EQ(quad[1].u, quad[0].u);
    EXPECT_EQ(quad[2].u, second) << k;
    EXPECT_EQ(quad[3].u, quad[2].u);
    // "H\V texture" on: the across coordinate is t, 1 at the far edge.
    EXPECT_EQ(quad[0].v, 1.0f);
    EXPECT_EQ(quad[1].v, 0.0f);
  }
}

TEST(TunnelRings, RingsStepByWidthAndIntervalFromTheMiddle) {
  struct Case {
    int rings;
    float width, interval;  // "Width" and "Rings interval"
    std::vector<float> centres;
  };
  const Case cases[] = {
      {5, 0.5f, 0.25f, {162.5f, 87.5f, 12.5f, -62.5f, -137.5f}},  // an odd count: half of 5 is 2.5 rings
      {3, 0.25f, 0.5f, {100, 25, -50}},
  };
  for (const Case& c : cases) {
    RingSettings s;
    s.ringCount = c.rings;
    s.segmentCount = 3;
    s.ringWidth = c.width;
    s.ringInterval = c.interval;
    auto v = Rings(s, Uniform(b));
    const float half = c.width * 50;
    for (int i = 0; i < c.rings; ++i)
      for (int k = 0; k < 3; ++k) {
        const Vertex* quad = &v[4 * (i * 3 + k)];
        EXPECT_EQ(quad[0].z, c.centres[i] - half) << c.rings << " rings, ring " << i;
        EXPECT_EQ(quad[1].z, c.centres[i] + half) << c.rings << " rings, ring " << i;
      }
  }
}

// Four quads with "Frames" 0.5: one copy of the image spans exactly three quads,
// so the last quad restarts it, reversed in mirror mode; odd rings flip across.
TEST(TunnelRings, ImageRestartsAfterAWholeSpanAndMirrorReversesIt) {
  const float I = 1.0f / 3;  // t = (0.5 + 0.25)/0.25 = 3 quads per image
  const float up[] = {0, I, I + I, (I + I) + I};
  const float down[] = {1, 1 - I, (1 - I) - I, ((1 - I) - I) - I};
  for (bool horizontal : {true, false}) {
    for (bool mirror : {false, true}) {
      RingSettings s;
      s.ringCount = 2;
      s.segmentCount = 4;
      s.imageSpan = 0.5f;
      s.horizontalTexture = horizontal;
      s.mirrorMode = mirror;
      auto v = Rings(s, Uniform(b));
      const float* around = horizontal ? up : down;
      // (first, second) corner of each quad around the ring.
      const float pairs[4][2] = {{around[0], around[1]},
                                 {around[1], around[2]},
                                 {around[2], around[3]},
                                 {mirror ? around[1] : around[0], mirror ? around[0] : around[1]}};
      for (int i = 0; i < 2; ++i) {
        const float far = mirror && i == 1 ? 0.0f : 1.0f, near = 1.0f - far;
        for (int k = 0; k < 4; ++k) {
          const Vertex* quad = &v[4 * (i * 4 + k)];
          // (around, across) of the four corners: far and near at the first corner, near and far at the second.
          const float expected[4][2] = {
              {pairs[k][0], far}, {pairs[k][0], near}, {pairs[k][1], near}, {pairs[k][1], far}};
          for (int c = 0; c < 4; ++c) {
            const float aroundValue = horizontal ? quad[c].u : quad[c].v;
            const float acrossValue = horizontal ? quad[c].v : quad[c].u;
            EXPECT_EQ(aroundValue, expected[c][0]) << horizontal << mirror << " ring " << i << " quad " << k << " " << c;
            EXPECT_EQ(acrossValue, expected[c][1]) << horizontal << mirror << " ring " << i << " quad " << k << " " << c;
          }
        }
      }
    }
  }
}

TEST(TunnelRings, LargestCountsFillTheWholeBuffer) {
  RingSettings s;
  s.ringCount = kMaxRings;
  s.segmentCount = kMaxSegments;
  DelaySettings d = Mode(kRandAll, kMaxRings, kMaxSegments);
  std::vector<float> delays(kDelayTableSize + 1, NAN);
  ComputeDelays(d, delays.data());
  for (int q = 0; q < 3000; ++q) ASSERT_FALSE(std::isnan(delays[q])) << q;

  const size_t floats = kVertexBufferBytes / sizeof(float);
  EXPECT_EQ(kVertexBufferBytes, 288000);
  std::vector<float> buffer(floats + 1, NAN);
  BuildRings(s, delays.data(), buffer.data());
  for (size_t f = 0; f < floats; ++f) ASSERT_FALSE(std::isnan(buffer[f])) << f;
  EXPECT_TRUE(std::isnan(buffer[floats]));  // nothing past the end
}

}  // namespace
