/*
 * Turns the tunnel's settings into a look-back offset per quad, then into six floats for each quad
 * corner. BuildRings reads the table ComputeDelays wrote at i · n + k, so both need the same
 * segment count. The table can be kept between frames, while the vertices follow the history's
 * write index.
 */
#include "TunnelGeometry.h"

#include <cmath>

#include "SeededGenerator.h"

namespace tunnel {

namespace {

constexpr int kRandomTableSize = 100;
constexpr double kPi = 3.141592653589793;

float RandomFraction() { return static_cast<float>(SeededGenerator::Next() / 32767.0); }

// The step between neighbouring rings (INDEPTH) or segments (BYRADIAS).
float DelayStep(const DelaySettings& s) {
  // Dividing by the count keeps the spread below one history length: delayValue 127 over 4 rings
  // gives steps of 0.25, so the last ring looks back 0.75.
  if (s.mode == kInDepth) return static_cast<float>(s.delayValue / (s.ringCount * 127.0));
  if (s.mode == kByRadius) return static_cast<float>(s.delayValue / (s.segmentCount * 127.0));
  return 0.0f;
}

}  // namespace

void ComputeDelays(const DelaySettings& s, float* delays) {
  const int m = s.ringCount, n = s.segmentCount;
  const double b = s.halfSlice, step = DelayStep(s);
  float random[kRandomTableSize];
  // All 100 numbers are drawn whatever the ring count, even for RANDALL, which does not read them;
  // drawing fewer would shift every later number of the generator.
  if (s.mode == kRandDepth || s.mode == kRandRad || s.mode == kRandAll)
    for (float& r : random) r = RandomFraction();

  for (int i = 0; i < m; ++i) {
    for (int k = 0; k < n; ++k) {
      double d = b;
      switch (s.mode) {
        case kInDepth: d = b - (s.reverse ? m - 1 - i : i) * step; break;
        case kByRadius: d = b - (s.reverse ? n - 1 - k : k) * step; break;
        // Quads whose ring and segment parity agree look back half the history; reverse swaps the
        // two sets.
        case kChess: d = ((i % 2 == k % 2) != s.reverse) ? b - 0.5 : b; break;
        case kRandDepth: d = b - random[i]; break;
        case kRandRad: d = b - random[k]; break;
        case kRandAll: d = b - SeededGenerator::Next() / 32767.0; break;
        default: break;
      }
      delays[i * n + k] = static_cast<float>(d);
    }
  }
}

namespace {

// One corner coordinate from the cosine or sine of its angle, snapped to 0 when tiny.
float Corner(double trig, float diameter) {
  float c = static_cast<float>(trig);
  // Snapping before scaling keeps the threshold independent of the diameter; the cosine of 90° is
  // not exactly 0 in floating point.
  if (std::fabs(c) < 0.00001f) c = 0.0f;
  return static_cast<float>(c * static_cast<double>(diameter) / 2);
}

float* PutVertex(float* v, float x, float y, float z, float s, float t, float frame) {
  v[0] = x, v[1] = y, v[2] = z, v[3] = s, v[4] = t, v[5] = frame;
  return v + kFloatsPerVertex;
}

// Where the image around the ring stands for the current quad: p0 at its first
// corner, p1 at its second. Counting up (H\V texture on) or down (off).
struct AroundPair {
  float p0, p1;
};

}  // namespace

void BuildRings(const RingSettings& s, const float* delays, float* vertices) {
  const int m = s.ringCount, n = s.segmentCount;
  const float D = static_cast<float>(s.diameter * 100.0);
  const float W = static_cast<float>(s.ringWidth * 100.0);
  const float H = static_cast<float>(W / 2.0);
  const float e = static_cast<float>(1.0 / n);
  // With n = 4 and imageSpan 0.5, e is 0.25 and t is 3, so each quad covers I = 1/3 of the image;
  // imageSpan 0 gives t = 1.
  const float t = static_cast<float>((static_cast<double>(s.imageSpan) + e) / e);  // quads per copy of the image
  const float I = static_cast<float>(1.0 / t);
  // Slice 32 of 128 gives 0.25; adding the default halfSlice of 1/256 lands on the slice's centre.
  const double C = static_cast<float>(static_cast<double>(s.writeIndex) / s.depth);
  const bool on = s.horizontalTexture;
  const AroundPair start = on ? AroundPair{0.0f, I} : AroundPair{1.0f, static_cast<float>(1.0 - I)};
  const AroundPair reversed = on ? AroundPair{I, 0.0f} : AroundPair{static_cast<float>(1.0 - I), 1.0f};

  float X[kMaxSegments], Y[kMaxSegments];
  const double alpha = 360.0 / n;
  // An odd ring has a corner at the top, an even one a flat edge: n = 4 starts at 135° and ends at
  // 45°.
  const double theta0 = n % 2 ? 90.0 : alpha / 2 + 90.0;
  for (int k = 0; k < n; ++k) {
    const float a = static_cast<float>((k * alpha + theta0) * kPi / 180);
    X[k] = Corner(std::cos(static_cast<double>(a)), D);
    Y[k] = Corner(std::sin(static_cast<double>(a)), D);
  }

  float* v = vertices;
  for (int i = 0; i < m; ++i) {
    const double interval = s.ringInterval * 100.0 + W;
    // With 4 rings, W = 50 and no gap, ring 0 spans z 50 to 100 and ring 3 spans −100 to −50.
    const float zc = static_cast<float>((m / 2.0 - i) * interval - W / 2.0);
    const float zFar = static_cast<float>(static_cast<double>(zc) - H);
    const float zNear = static_cast<float>(static_cast<double>(zc) + H);
    // Flipping odd rings makes neighbouring rings meet at the same image coordinate.
    const bool flip = i % 2 == 1 && s.mirrorMode;
    const float farAcross = flip ? 0.0f : 1.0f, nearAcross = flip ? 1.0f : 0.0f;
    AroundPair p = start;
    int l = 0;
    for (int k = 0; k < n; ++k) {
      const int a = k, b = k + 1 < n ? k + 1 : 0;
      const float f = static_cast<float>(C + delays[i * n + k]);
      if (on) {
        v = PutVertex(v, X[a], Y[a], zFar, p.p0, farAcross, f);
        v = PutVertex(v, X[a], Y[a], zNear, p.p0, nearAcross, f);
        v = PutVertex(v, X[b], Y[b], zNear, p.p1, nearAcross, f);
        v = PutVertex(v, X[b], Y[b], zFar, p.p1, farAcross, f);
      } else {
        v = PutVertex(v, X[a], Y[a], zFar, farAcross, p.p0, f);
        v = PutVertex(v, X[a], Y[a], zNear, nearAcross, p.p0, f);
        v = PutVertex(v, X[b], Y[b], zNear, nearAcross, p.p1, f);
        v = PutVertex(v, X[b], Y[b], zFar, farAcross, p.p1, f);
      }
      if (k == n - 1) break;  // the last quad keeps the pair left by quad n − 2
      // The comparison is exact, so a fractional t never matches and the pair keeps stepping
      // around the whole ring.
      if (static_cast<float>(++l) != t) {
        p.p0 = p.p1;
        p.p1 = static_cast<float>(static_cast<double>(p.p1) + (on ? I : -I));
      } else {
        l = 0;
        // At t = 1 with mirroring, quads alternate between start and reversed.
        p = (k % 2 == 0 && s.mirrorMode) ? reversed : start;
      }
    }
  }
}

}  // namespace tunnel
