// The fountain's particle simulation on plain memory: emission rate, launch
// velocity against a reference generator, gravity, the moving window and the
// vertex data it writes, to the last float.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "FountainSimulation.h"
#include "SeededGenerator.h"

namespace {

using namespace fountain;

constexpr float kLo = 0.001953125f;  // 2/1024
constexpr float kHi = 0.998046875f;
constexpr float kLiveR = 0.5f;        // the one slice of a 1024 × 1024 × 1 history
constexpr float kCos90 = -4.37113883e-08f;  // cos of π/2 rounded to float, rounded to float
constexpr float kSin180 = 8.74227766e-08f;  // sin of −π rounded to float, rounded to float

// The reference generator: s = s·214013 + 2531011, bits 16..30.
struct Lcg {
  uint32_t s;
  double NextFraction() {
    s = s * 214013u + 2531011u;
    return static_cast<int>(s >> 16 & 0x7FFF) / 32767.0;
  }
};

void ExpectVec(const Vec3& actual, float x, float y, float z, const char* what) {
  EXPECT_EQ(actual.x, x) << what;
  EXPECT_EQ(actual.y, y) << what;
  EXPECT_EQ(actual.z, z) << what;
}

void ExpectParked(const ScreenRing& ring, int slot) {
  ExpectVec(ring.positions[slot], -3000.0f, -3000.0f, -20000.0f, "parked position");
  ExpectVec(ring.velocities[slot], 0.0f, 0.0f, 0.0f, "parked velocity");
}

// The four vertices of quad q carry the screen's position and r.
void ExpectQuad(const ScreenRing& ring, int q, const Vec3& position, float r) {
  for (int k = 0; k < kVerticesPerScreen; ++k) {
    const ScreenVertex& v = ring.vertices[kVerticesPerScreen * q + k];
    EXPECT_EQ(v.px, position.x) << "quad " << q << " vertex " << k;
    EXPECT_EQ(v.py, position.y) << "quad " << q << " vertex " << k;
    EXPECT_EQ(v.pz, position.z) << "quad " << q << " vertex " << k;
    EXPECT_EQ(v.r, r) << "quad " << q << " vertex " << k;
  }
}

class Fountain : public ::testing::Test {
 protected:
  void SetUp() override {
    SeededGenerator::Seed(1);
    ResetScreens(*ring, 1024, kLiveR);
  }
  // Density 0 between explicit emissions, so only EmitScreens launches.
  FountainSettings settings = Quiet();
  static FountainSettings Quiet() {
    FountainSettings s;
    s.density = 0.0f;
    return s;
  }
  HistorySlice live;
  Emitter emitter;
  std::unique_ptr<ScreenRing> ring = std::make_unique<ScreenRing>();
};

TEST_F(Fountain, ResetParksEverySlotAndWritesTheFixedQuads) {
  for (int p = 0; p < kRingSlots; ++p) {
    ExpectParked(*ring, p);
    EXPECT_EQ(ring->frames[p], kLiveR);
  }
  const ScreenVertex corners[] = {{0.5f, -0.5f, 0, kHi, kLo, 0, 0, 0, 0},
                                  {0.5f, 0.5f, 0, kHi, kHi, 0, 0, 0, 0},
                                  {-0.5f, 0.5f, 0, kLo, kHi, 0, 0, 0, 0},
                                  {-0.5f, -0.5f, 0, kLo, kLo, 0, 0, 0, 0}};
  for (int q = 0; q < kRingSlots; ++q) {
    for (int k = 0; k < 4; ++k) {
      const ScreenVertex& v = ring->vertices[4 * q + k];
      const ScreenVertex& c = corners[k];
      ASSERT_TRUE(v.x == c.x && v.y == c.y && v.z == c.z && v.s == c.s && v.t == c.t) << q << " " << k;
      ASSERT_TRUE(v.px == 30000.0f && v.py == 30000.0f && v.pz == 30000.0f) << q << " " << k;
    }
  }
  // The inset follows the history height at reset.
  ResetScreens(*ring, 256, 0.00390625f);
  EXPECT_EQ(ring->vertices[0].s, 1.0f - 0.0078125f);
  EXPECT_EQ(ring->vertices[0].t, 0.0078125f);
  EXPECT_EQ(ring->frames[4999], 0.00390625f);
}

TEST(FountainVertex, TheGlPassReadsFieldsAtTheseOffsets) {
  EXPECT_EQ(offsetof(ScreenVertex, x), 0u);
  EXPECT_EQ(offsetof(ScreenVertex, s), 12u);
  EXPECT_EQ(offsetof(ScreenVertex, px), 20u);
  EXPECT_EQ(offsetof(ScreenVertex, r), 32u);
  EXPECT_EQ(kScreenBytes, 144u);
}

TEST(FountainJet, RotationsTiltThenTurnTheUpwardJet) {
  struct Case {
    float rotateV, rotateH;
    Vec3 jet;
  } cases[] = {
      {0.5f, 0.5f, {0.0f, 1.0f, 0.0f}},            // straight up
      {0.75f, 0.5f, {1.0f, kCos90, 0.0f}},         // +X, to single precision
      {0.25f, 0.5f, {-1.0f, kCos90, 0.0f}},        // −X
      {0.0f, 0.5f, {kSin180, -1.0f, 0.0f}},        // straight down
      {1.0f, 0.5f, {-kSin180, -1.0f, 0.0f}},       // down the other way round
      {0.75f, 0.75f, {kCos90, kCos90, -1.0f}},     // +X turned a quarter about Y
      {0.75f, 0.25f, {kCos90, kCos90, 1.0f}},
      {0.6f, 0.3f, {0.181635708f, 0.809016943f, 0.559017062f}},  // oblique angles, worked out by hand
      {0.9f, 0.05f, {-0.559017062f, -0.809016883f, 0.181635693f}},
  };
  for (const Case& c : cases) {
    const Vec3 jet = ComputeJetDirection(c.rotateV, c.rotateH);
    EXPECT_EQ(jet.x, c.jet.x) << c.rotateV << " " << c.rotateH;
    EXPECT_EQ(jet.y, c.jet.y) << c.rotateV << " " << c.rotateH;
    EXPECT_EQ(jet.z, c.jet.z) << c.rotateV << " " << c.rotateH;
  }
  // Any pair of angles leaves a unit vector, (cos b·sin a, cos a, −sin b·sin a).
  for (float v = -0.3f; v < 1.3f; v += 0.07f) {
    for (float h = -0.3f; h < 1.3f; h += 0.11f) {
      const Vec3 jet = ComputeJetDirection(v, h);
      const double a = (v - 0.5) * 6.283185307179586, b = (h - 0.5) * 6.283185307179586;
      EXPECT_NEAR(jet.x, std::cos(b) * std::sin(a), 1e-6) << v << " " << h;
      EXPECT_NEAR(jet.y, std::cos(a), 1e-6) << v << " " << h;
      EXPECT_NEAR(jet.z, -std::sin(b) * std::sin(a), 1e-6) << v << " " << h;
    }
  }
}

TEST_F(Fountain, EmissionLaunchesTheWholeScreensDue) {
  struct Case {
    float density;
    float startAccumulator;
    std::vector<int> launched;
    float endAccumulator;
  } cases[] = {
      {0.5f, 0.0f, {2, 2, 2, 3, 2, 2, 2, 3}, 0.0f},    // 2.25 a frame
      {1.0f, 0.0f, {9, 9, 9, 9, 9, 9, 9, 9}, 0.0f},    // exactly 9 every frame
      {0.0f, 0.0f, {0, 0, 0, 0}, 0.0f},
      {0.25f, 0.0f, {0, 1, 0, 1, 0, 1}, 0.375f},       // 0.5625 a frame
      {0.25f, 0.4375f, {0, 1, 1}, 0.125f},             // reaching exactly 1.0 is not enough
      {-0.5f, 0.0f, {0, 0, 0}, -6.75f},                // a negative rate only drains
  };
  for (const Case& c : cases) {
    Emitter e;
    e.emitAccumulator = c.startAccumulator;
    int total = 0;
    settings.density = c.density;
    for (size_t f = 0; f < c.launched.size(); ++f) {
      const int n = AccumulateEmission(settings, live, e, *ring);
      EXPECT_EQ(n, c.launched[f]) << "density " << c.density << " frame " << f;
      EXPECT_EQ(e.emitIndex, total += n) << "density " << c.density << " frame " << f;
    }
    EXPECT_EQ(e.emitAccumulator, c.endAccumulator) << "density " << c.density;
  }
}

TEST_F(Fountain, LaunchVelocityIsTheJetPlusAUniformCubeOfSpread) {
  struct Case {
    float speed, dispersion, rotateV;
    float s, spread;  // launch speed and edge of the spread cube
  } cases[] = {
      {0.5f, 0.5f, 0.5f, 2.25f, 9.0f},  // the defaults
      {1.0f, 0.25f, 0.75f, 9.0f, 9.0f},
      {0.25f, 0.75f, 0.6f, 0.5625f, 5.0625f},  // a tilted jet
      {0.5f, 0.0f, 0.5f, 2.25f, 0.0f},  // no dispersion: exactly along the jet
      {0.0f, 0.5f, 0.5f, 0.0f, 0.0f},   // no speed: at rest at the emitter
  };
  settings.fontanX = 1.0f, settings.fontanY = 0.0f, settings.fontanZ = 0.75f;
  const HistorySlice slice = {5, 128, 0.00390625f};  // r = 5/128 + 1/256
  for (const Case& c : cases) {
    settings.speed = c.speed, settings.dispersion = c.dispersion;
    emitter.jetDirection = ComputeJetDirection(c.rotateV, 0.5f);
    const Vec3 jet = emitter.jetDirection;
    emitter.emitIndex = 100;
    SeededGenerator::Seed(20240601);
    Lcg reference{20240601};
    EmitScreens(3, settings, slice, emitter, *ring);
    EXPECT_EQ(emitter.emitIndex, 103);
    for (int p = 100; p < 103; ++p) {
      ExpectVec(ring->positions[p], 100.0f, -100.0f, 50.0f, "emitter");
      const float wx = c.s * jet.x, wy = c.s * jet.y, wz = c.s * jet.z;
      const float x = static_cast<float>((reference.NextFraction() - 0.5) * c.spread + wx);
      const float y = static_cast<float>((reference.NextFraction() - 0.5) * c.spread + wy);
      const float z = static_cast<float>((reference.NextFraction() - 0.5) * c.spread + wz);
      ExpectVec(ring->velocities[p], x, y, z, "velocity");
      EXPECT_LE(std::fabs(ring->velocities[p].x - wx), c.spread / 2);
      EXPECT_LE(std::fabs(ring->velocities[p].y - wy), c.spread / 2);
      EXPECT_LE(std::fabs(ring->velocities[p].z - wz), c.spread / 2);
      EXPECT_EQ(ring->frames[p], 11.0f / 256);
    }
    // Three draws per screen, no more.
    EXPECT_EQ(SeededGenerator::Next() / 32767.0, reference.NextFraction());
  }
}

TEST_F(Fountain, GravityAcceleratesTheWindowBeforeItMoves) {
  struct Case {
    float gravity;
    float g;  // added to velocity.y each frame
  } cases[] = {{0.5f, 0.0f}, {0.0f, -0.666666687f}, {1.0f, 0.666666687f}, {0.25f, static_cast<float>(-1.0 / 6)}};
  settings.dispersion = 0.0f;  // straight up at 2.25 a frame
  settings.count = 1;
  for (const Case& c : cases) {
    settings.gravity = c.gravity;
    Emitter e;
    EmitScreens(1, settings, live, e, *ring);
    float vy = 2.25f, y = 0.0f;
    for (int frame = 0; frame < 50; ++frame) {
      StepScreens(settings, live, e, *ring);  // density 0: the one screen flies on
      vy += c.g;
      y += vy;  // moved in the frame it was accelerated
    }
    ExpectVec(ring->velocities[0], 0.0f, vy, 0.0f, "velocity");
    ExpectVec(ring->positions[0], 0.0f, y, 0.0f, "position");
    if (c.g == 0.0f) {
      EXPECT_EQ(y, 50 * 2.25f);  // a straight line
    }
  }
}

TEST_F(Fountain, TheWindowIsTheNewestCountSlotsNewestFirst) {
  settings.speed = 0.0f;  // screens rest where they are launched, gravity alone moves them
  settings.gravity = 0.0f;
  const float g = -0.666666687f;
  // Five screens, each showing its own slice so its quad can be told apart.
  for (int w = 0; w < 5; ++w) EmitScreens(1, settings, {w, 128, 0.00390625f}, emitter, *ring);
  settings.count = 3;
  ApplyGravity(settings, emitter, *ring);
  EXPECT_EQ(MoveScreens(settings.count, emitter, *ring), 3u * 144);
  for (int q = 0; q < 3; ++q) {
    const int slot = 4 - q;
    ExpectVec(ring->positions[slot], 0.0f, g, 0.0f, "moved");
    ExpectQuad(*ring, q, {0.0f, g, 0.0f}, (2 * slot + 1) / 256.0f);
  }
  for (int slot = 0; slot < 2; ++slot) ExpectVec(ring->positions[slot], 0.0f, 0.0f, 0.0f, "outside the window");
  ExpectQuad(*ring, 3, {30000.0f, 30000.0f, 30000.0f}, kLiveR);  // not written
  // Growing the window brings the older screens back where they stopped.
  settings.count = 5;
  MoveScreens(settings.count, emitter, *ring);
  ExpectQuad(*ring, 0, {0.0f, 2 * g, 0.0f}, 9 / 256.0f);
  ExpectQuad(*ring, 4, {0.0f, 0.0f, 0.0f}, 1 / 256.0f);
}

TEST_F(Fountain, TheRingAndTheWindowWrap) {
  settings.speed = 0.0f;
  emitter.emitIndex = 4998;
  EmitScreens(3, settings, {7, 128, 0.00390625f}, emitter, *ring);
  EXPECT_EQ(emitter.emitIndex, 1);
  const float r = 15 / 256.0f;
  EXPECT_EQ(ring->frames[4998], r);
  EXPECT_EQ(ring->frames[4999], r);
  EXPECT_EQ(ring->frames[0], r);
  ExpectParked(*ring, 1);
  EXPECT_EQ(MoveScreens(4, emitter, *ring), 4u * 144);
  // Slot 0 is newest, then 4999 and 4998, then the parked 4997.
  for (int q = 0; q < 3; ++q) ExpectQuad(*ring, q, {0.0f, 0.0f, 0.0f}, r);
  ExpectQuad(*ring, 3, {-3000.0f, -3000.0f, -20000.0f}, kLiveR);
}

TEST_F(Fountain, AWindowLargerThanTheScreensLaunchedDrawsParkedSlots) {
  settings = FountainSettings();  // the defaults: 1000 screens, 2.25 a frame
  settings.gravity = 0.0f;        // so parked slots visibly fall
  EXPECT_EQ(StepScreens(settings, live, emitter, *ring), 1000u * 144);
  ASSERT_EQ(emitter.emitIndex, 2);
  for (int q = 0; q < 2; ++q) {
    EXPECT_EQ(ring->vertices[4 * q].py, ring->positions[1 - q].y);
    EXPECT_GT(ring->vertices[4 * q].py, -10.0f) << "a launched screen near the emitter";
  }
  const float fallen = -3000.0f - 0.666666687f;
  for (int q = 2; q < 1000; ++q) ExpectQuad(*ring, q, {-3000.0f, fallen, -20000.0f}, kLiveR);
  ExpectQuad(*ring, 1000, {30000.0f, 30000.0f, 30000.0f}, kLiveR);
  ExpectParked(*ring, 4001);  // just outside the window: untouched
}

TEST_F(Fountain, AFullWindowMovesEverySlot) {
  settings = FountainSettings();
  settings.density = 1.0f;
  settings.gravity = 0.0f;  // so even the parked slots move
  settings.count = 5000;
  EXPECT_EQ(StepScreens(settings, live, emitter, *ring), kVertexBytes);
  ASSERT_EQ(emitter.emitIndex, 9);
  ExpectQuad(*ring, 0, ring->positions[8], kLiveR);
  ExpectQuad(*ring, 4999, ring->positions[9], kLiveR);  // the oldest is the next to be reused
  const float fallen = -3000.0f - 0.666666687f;
  for (int p = 9; p < kRingSlots; ++p) ASSERT_EQ(ring->positions[p].y, fallen) << p;
  for (int q = 9; q < kRingSlots; ++q) ASSERT_EQ(ring->vertices[4 * q].py, fallen) << q;
  // Counts outside 1..5000 are held to the ring.
  EXPECT_EQ(MoveScreens(0, emitter, *ring), kScreenBytes);
  EXPECT_EQ(MoveScreens(9000, emitter, *ring), kVertexBytes);
}

TEST_F(Fountain, AScreenIsMovedInTheFrameOfItsLaunch) {
  // Straight up at 2.25 with no spread, gravity −2/3: after its first frame a
  // screen is one step above the emitter, its velocity already accelerated.
  settings.density = 1.0f;
  settings.dispersion = 0.0f;
  settings.gravity = 0.0f;
  settings.count = 9;
  StepScreens(settings, live, emitter, *ring);
  const float vy = 2.25f - 0.666666687f;
  for (int p = 0; p < 9; ++p) {
    ExpectVec(ring->velocities[p], 0.0f, vy, 0.0f, "accelerated");
    ExpectVec(ring->positions[p], 0.0f, vy, 0.0f, "moved");
    ExpectQuad(*ring, 8 - p, {0.0f, vy, 0.0f}, kLiveR);
  }
}

TEST_F(Fountain, MovingRewritesOnlyPositionAndR) {
  settings.density = 1.0f;
  settings.count = 5000;
  for (int frame = 0; frame < 3; ++frame) StepScreens(settings, live, emitter, *ring);
  const ScreenVertex& v = ring->vertices[4 * 17 + 2];
  EXPECT_TRUE(v.x == -0.5f && v.y == 0.5f && v.z == 0.0f && v.s == kLo && v.t == kHi);
}

}  // namespace
