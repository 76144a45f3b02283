#include "SphereGeometry.h"

#include <cmath>

#include "SeededGenerator.h"

namespace multisphere {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr float kSMargin = 0.025f;  // s stays this far from either edge of the picture

// Cosine and sine of an angle, each rounded to float as the rotations use them.
struct Turn {
  float c, d;
};

Turn TurnOf(float degrees) {
  const float radians = static_cast<float>(degrees * kPi / 180);
  return {static_cast<float>(std::cos(radians)), static_cast<float>(std::sin(radians))};
}

// Products of two floats are exact in double, so each coordinate is rounded once
// from double to float.
void TurnAboutX(float p[3], Turn turn) {
  const double c = turn.c, d = turn.d, y = p[1], z = p[2];
  p[1] = static_cast<float>(c * y + d * z);
  p[2] = static_cast<float>(c * z - d * y);
}

void TurnAboutY(float p[3], Turn turn) {
  const double c = turn.c, d = turn.d, x = p[0], z = p[2];
  p[0] = static_cast<float>(c * x + d * z);
  p[2] = static_cast<float>(c * z - d * x);
}

// One ring: countX vertices from p, turning p about Y after each one.
SphereVertex* WriteRing(float p[3], Turn longitude, float sMax, float sStep, float t, int countX,
                        SphereVertex* out) {
  float s = sMax;
  for (int v = 0; v < countX; ++v) {
    *out++ = {p[0], p[1], p[2], s, t};
    TurnAboutY(p, longitude);
    s -= sStep;
  }
  return out;
}

}  // namespace

void RotateAboutX(float point[3], float degrees) { TurnAboutX(point, TurnOf(degrees)); }
void RotateAboutY(float point[3], float degrees) { TurnAboutY(point, TurnOf(degrees)); }

void SetTextureRange(uint32_t width, uint32_t height, uint32_t hardwareWidth, uint32_t hardwareHeight,
                     SphereSettings& settings) {
  settings.sMax = static_cast<float>(static_cast<double>(width) / hardwareWidth - kSMargin);
  settings.tMax = static_cast<float>(static_cast<double>(height) / hardwareHeight);
}

// Every point comes from the previous one by a float rotation, never in closed
// form: the southern pass turns p down ring by ring from the equator, the
// northern pass restarts at the equator and turns it up. At 400 × 100 the
// accumulated rounding shrinks the innermost rings by about 3e-4 of the radius.
int WriteSphereVertices(const SphereSettings& settings, SphereVertex* vertices) {
  const int countX = settings.countX, countY = settings.countY;
  const float sMax = settings.sMax, tMax = settings.tMax;
  const Turn longitude = TurnOf(static_cast<float>(360.0 / countX));
  const float latitude = static_cast<float>(90.0 / countY);
  const Turn south = TurnOf(latitude), north = TurnOf(-latitude);
  const float sStep = static_cast<float>((static_cast<double>(sMax) - kSMargin) / countX);
  const float tStep = static_cast<float>(static_cast<double>(tMax) / (2 * countY));

  SphereVertex* out = vertices;
  float p[3] = {0.0f, 0.0f, -1.0f};
  float t = tMax / 2;
  for (int ring = 0; ring < countY; ++ring) {
    out = WriteRing(p, longitude, sMax, sStep, t, countX, out);
    TurnAboutX(p, south);
    t += tStep;
    if (t >= tMax) t -= tMax;
  }

  p[0] = 0.0f, p[1] = 0.0f, p[2] = -1.0f;
  t = tMax / 2;
  for (int ring = 1; ring < countY; ++ring) {
    TurnAboutX(p, north);
    t -= tStep;
    if (t < 0.0f) t += tMax;
    out = WriteRing(p, longitude, sMax, sStep, t, countX, out);
  }
  return static_cast<int>(out - vertices);
}

IndexBuffer BufferFor(int drawMode) {
  switch (drawMode) {
    case kRings:
    case kRandomLines: return IndexBuffer::kRing;
    case kGreatCircles: return IndexBuffer::kMeridian;
    case kOutlinedQuads:
    case kFilledQuads: return IndexBuffer::kQuad;
    default: return IndexBuffer::kNone;
  }
}

int WriteRingIndices(int countX, int countY, uint32_t* indices) {
  const int n = RingIndexCount(countX, countY);
  for (int i = 0; i < n; ++i) indices[i] = static_cast<uint32_t>(i);
  return n;
}

// Scaling a draw of 0..32767 by n/32767 (a float) can reach n itself, hence the cap.
int WriteRandomRingIndices(int countX, int countY, uint32_t seed, uint32_t* indices) {
  const int n = RingIndexCount(countX, countY);
  const double scale = static_cast<float>(n / 32767.0);
  const uint32_t last = static_cast<uint32_t>(n - 1);
  SeededGenerator::Seed(seed);
  for (int i = 0; i < n; ++i) {
    const uint32_t index = static_cast<uint32_t>(SeededGenerator::Next() * scale);
    indices[i] = index < last ? index : last;
  }
  return n;
}

int WriteMeridianIndices(int countX, int countY, uint32_t* indices) {
  const int half = countX / 2, lastRing = RingCount(countY) - 1;
  uint32_t* out = indices;
  auto put = [&](int ring, int longitude) { *out++ = static_cast<uint32_t>(ring * countX + longitude); };
  for (int j = 0; j < half; ++j) {
    for (int q = 0; q < countY; ++q) put(q, j);                    // down the south at j
    for (int q = countY - 1; q >= 0; --q) put(q, j + half);        // back up opposite
    for (int q = countY; q <= lastRing; ++q) put(q, j + half);     // up the north opposite
    for (int q = lastRing; q >= countY; --q) put(q, j);            // down the north at j
  }
  return static_cast<int>(out - indices);
}

int WriteQuadIndices(int countX, int countY, uint32_t* indices) {
  uint32_t* out = indices;
  auto band = [&](int lower, int upper) {
    const uint32_t l = static_cast<uint32_t>(lower * countX), u = static_cast<uint32_t>(upper * countX);
    const uint32_t last = static_cast<uint32_t>(countX - 1);
    for (uint32_t v = 0; v < last; ++v) {
      out[0] = l + v, out[1] = l + v + 1, out[2] = u + v + 1, out[3] = u + v;
      out += 4;
    }
    out[0] = l + last, out[1] = l, out[2] = u, out[3] = u + last;  // closes the ring
    out += 4;
  };
  for (int q = 0; q + 1 < countY; ++q) band(q, q + 1);
  // The first northern ring's lower neighbour is the equator, not the last southern ring.
  for (int q = countY - 1; q + 1 < RingCount(countY); ++q) band(q == countY - 1 ? 0 : q, q + 1);
  return static_cast<int>(out - indices);
}

int WriteIndices(int drawMode, int countX, int countY, uint32_t seed, uint32_t* indices) {
  switch (drawMode) {
    case kRings: return WriteRingIndices(countX, countY, indices);
    case kRandomLines: return WriteRandomRingIndices(countX, countY, seed, indices);
    case kGreatCircles: return WriteMeridianIndices(countX, countY, indices);
    case kOutlinedQuads:
    case kFilledQuads: return WriteQuadIndices(countX, countY, indices);
    default: return 0;
  }
}

}  // namespace multisphere
