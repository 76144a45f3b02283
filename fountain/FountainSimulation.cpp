/*
 * Simulates a fountain of textured quads held in a ring of slots. Each step aims the jet, launches
 * the screens that are due, then applies gravity and motion to a window of the newest slots and
 * writes their vertices. The emitter's emitIndex names the next slot to fill, and every window is
 * counted back from it. ResetScreens has to run first, since the later steps never write the
 * corner offsets or texture coordinates.
 */
#include "FountainSimulation.h"

#include <algorithm>
#include <cmath>

#include "Projection.h"
#include "SeededGenerator.h"

namespace fountain {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kRandomMax = 32767.0;

// The window runs backwards from the newest slot, emitIndex − 1, round the ring.
int PreviousSlot(int slot) { return slot == 0 ? kRingSlots - 1 : slot - 1; }

// At least one slot is processed, and never more than the ring holds, which would walk round and
// move the same slot twice in one step.
int WindowSize(int count) { return std::clamp(count, 1, kRingSlots); }

// Maps 0..1 to -100..100, so 0.5 is the centre and 0.75 gives 50.
float ToEmitter(float v) { return static_cast<float>((v - 0.5) * 200.0); }

// A launch velocity component: the jet's plus a uniform share of the spread.
float Spread(float jet, float spread) {
  // For u in 0..1 the result lies within half the spread of the jet: jet 2, spread 4 and u 0.25
  // give 1.
  const double u = SeededGenerator::Next() / kRandomMax;
  return static_cast<float>((u - 0.5) * spread + jet);
}

}  // namespace

void ResetScreens(ScreenRing& ring, int historyHeight, float parkedR) {
  for (int p = 0; p < kRingSlots; ++p) {
    // The window may include slots not yet launched, and these are the values they start from.
    ring.positions[p] = kParkedPosition;
    ring.velocities[p] = {0.0f, 0.0f, 0.0f};
    ring.frames[p] = parkedR;
  }
  // Texture coordinates stay two texels inside the slice, off its edge rows and
  // columns.
  const float lo = static_cast<float>(2.0 / historyHeight);
  // A height of 256 gives lo 0.0078125 and hi 0.9921875; the same pair serves both texture axes.
  const float hi = static_cast<float>(1.0 - static_cast<double>(lo));
  const ScreenVertex corners[kVerticesPerScreen] = {
      {0.5f, -0.5f, 0.0f, hi, lo, 0, 0, 0, 0},
      {0.5f, 0.5f, 0.0f, hi, hi, 0, 0, 0, 0},
      {-0.5f, 0.5f, 0.0f, lo, hi, 0, 0, 0, 0},
      {-0.5f, -0.5f, 0.0f, lo, lo, 0, 0, 0, 0},
  };
  for (int q = 0; q < kRingSlots; ++q) {
    for (int k = 0; k < kVerticesPerScreen; ++k) {
      ScreenVertex& v = ring.vertices[kVerticesPerScreen * q + k];
      v = corners[k];
      v.px = v.py = v.pz = kUnmovedQuadPosition;
      v.r = parkedR;
    }
  }
}

// Tilts the up vector in the x-y plane by rotateV, then turns it about the y axis by rotateH. At
// 0.5 an angle is zero, so two halves point straight up; rotateV 0.75 with rotateH 0.5 points
// along +x. With no tilt, rotateH changes nothing.
Vec3 ComputeJetDirection(float rotateV, float rotateH) {
  const Vec3 up = {0.0f, 1.0f, 0.0f};
  // The sine and cosine are of the float angle, each rounded to float.
  const float a = static_cast<float>((rotateV - 0.5) * kTwoPi);
  const double cosA = static_cast<float>(std::cos(static_cast<double>(a)));
  const double sinA = static_cast<float>(std::sin(static_cast<double>(a)));
  const float tiltX = static_cast<float>(cosA * up.x + sinA * up.y);
  const float tiltY = static_cast<float>(cosA * up.y - sinA * up.x);
  const float tiltZ = up.z;
  const float b = static_cast<float>((rotateH - 0.5) * kTwoPi);
  const double cosB = static_cast<float>(std::cos(static_cast<double>(b)));
  const double sinB = static_cast<float>(std::sin(static_cast<double>(b)));
  return {static_cast<float>(cosB * tiltX + sinB * tiltZ), tiltY, static_cast<float>(cosB * tiltZ - sinB * tiltX)};
}

int AccumulateEmission(const FountainSettings& settings, const HistorySlice& slice, Emitter& emitter,
                       ScreenRing& ring) {
  emitter.emitAccumulator =
      static_cast<float>(emitter.emitAccumulator + SignedSquare(3.0 * settings.density, 0.0));
  // Exactly 1.0 still waits for the next step. The negated test also stops a NaN before the
  // conversion to int.
  if (!(emitter.emitAccumulator > 1.0f)) return 0;
  // A burst longer than the ring would only overwrite itself; the cap also keeps
  // a wild "Density" from stalling the frame.
  const double due = std::trunc(static_cast<double>(emitter.emitAccumulator));
  const int n = static_cast<int>(std::min(due, static_cast<double>(kRingSlots)));
  EmitScreens(n, settings, slice, emitter, ring);
  // Takes off the whole amount due, not the capped n, so a cut burst leaves no backlog. The
  // fraction carries over: 2.25 launches two screens and keeps 0.25.
  emitter.emitAccumulator = static_cast<float>(emitter.emitAccumulator - due);
  return n;
}

void EmitScreens(int n, const FountainSettings& settings, const HistorySlice& slice, Emitter& emitter,
                 ScreenRing& ring) {
  const float s = static_cast<float>(SignedSquare(3.0 * settings.speed, 0.0));
  const Vec3& jet = emitter.jetDirection;
  const Vec3 w = {s * jet.x, s * jet.y, s * jet.z};
  // Scatter scales with launch speed, so at zero speed the screens leave without any.
  const float spread = static_cast<float>(SignedSquare(4.0 * settings.dispersion, 0.0) * s);
  // Fixes the history slice a screen shows for as long as it keeps its slot. With writeIndex 3,
  // depth 8 and halfSlice 0.0625, r is 0.4375.
  const float r = static_cast<float>(static_cast<double>(slice.writeIndex) / slice.depth + slice.halfSlice);
  const Vec3 origin = {ToEmitter(settings.fontanX), ToEmitter(settings.fontanY), ToEmitter(settings.fontanZ)};
  for (int i = 0; i < n; ++i) {
    const int p = emitter.emitIndex;
    ring.positions[p] = origin;
    // Three separate statements fix the draw order x, y, z.
    ring.velocities[p].x = Spread(w.x, spread);
    ring.velocities[p].y = Spread(w.y, spread);
    ring.velocities[p].z = Spread(w.z, spread);
    ring.frames[p] = r;
    // Once the ring is full, the next slot holds the oldest screen, which the next launch
    // overwrites.
    emitter.emitIndex = p + 1 == kRingSlots ? 0 : p + 1;
  }
}

void ApplyGravity(const FountainSettings& settings, const Emitter& emitter, ScreenRing& ring) {
  const float g = static_cast<float>(SignedSquare(4.0 * settings.gravity, 2.0) / 6.0);
  const int count = WindowSize(settings.count);
  // The increment is per call, with no time step, so the fall depends on the frame rate. Slots
  // older than the window keep their velocity.
  for (int i = 0, c = PreviousSlot(emitter.emitIndex); i < count; ++i, c = PreviousSlot(c)) ring.velocities[c].y += g;
}

size_t MoveScreens(int count, const Emitter& emitter, ScreenRing& ring) {
  count = WindowSize(count);
  for (int i = 0, c = PreviousSlot(emitter.emitIndex); i < count; ++i, c = PreviousSlot(c)) {
    Vec3& position = ring.positions[c];
    const Vec3& velocity = ring.velocities[c];
    position = {position.x + velocity.x, position.y + velocity.y, position.z + velocity.z};
    for (int k = 0; k < kVerticesPerScreen; ++k) {
      // Vertices are packed by age, i, and not by ring slot, c: the newest screen comes first and
      // the window fills the front of the array without gaps.
      ScreenVertex& v = ring.vertices[kVerticesPerScreen * i + k];
      v.px = position.x;
      v.py = position.y;
      v.pz = position.z;
      v.r = ring.frames[c];
    }
  }
  // Uses the clamped count, so the size covers just the vertices refreshed by this call.
  return static_cast<size_t>(count) * kScreenBytes;
}

size_t StepScreens(const FountainSettings& settings, const HistorySlice& slice, Emitter& emitter, ScreenRing& ring) {
  // The order matters: new screens launch along this step's direction, and emitIndex must be final
  // before gravity and motion count back from it. A new screen therefore gets gravity and its
  // first move in the step that launches it.
  emitter.jetDirection = ComputeJetDirection(settings.rotateV, settings.rotateH);
  AccumulateEmission(settings, slice, emitter, ring);
  ApplyGravity(settings, emitter, ring);
  return MoveScreens(settings.count, emitter, ring);
}

}  // namespace fountain
