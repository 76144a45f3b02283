// TunnelGeometry.h — the tunnel's delay table and ring vertices, computed into
// plain memory with no GL, so the render pass can write them into a mapped
// vertex buffer and tests and benchmarks into a std::vector.
//
//   tunnel::ComputeDelays(delaySettings, delays);            // when a delay parameter changed
//   tunnel::BuildRings(ringSettings, delays, vertices);      // every frame
//
// Quads are stored ring by ring: quad q = i·n + k for ring i and segment k, one
// delay per quad, four vertices per quad.
#pragma once

namespace tunnel {

enum DelayMode { kOff, kInDepth, kByRadius, kChess, kRandDepth, kRandRad, kRandAll, kDelayModeCount };

constexpr int kMaxRings = 100;
constexpr int kMaxSegments = 30;
constexpr int kMinSegments = 3;
constexpr int kDelayTableSize = 3030;  // floats; ringCount · segmentCount of them are used
constexpr int kFloatsPerVertex = 6;    // x, y, z, u, v, frame
constexpr int kVertexBytes = kFloatsPerVertex * 4;
constexpr int kVertexBufferBytes = kMaxRings * kMaxSegments * 4 * kVertexBytes;  // 288000

struct DelaySettings {
  int mode = kOff;
  int ringCount = 4;
  int segmentCount = 11;
  int delayValue = 63;  // 0..127, the step of INDEPTH and BYRADIAS
  bool reverse = false;
  float halfSlice = 0.00390625f;
};

// Writes ringCount · segmentCount entries: the history offset of each quad,
// halfSlice minus the fraction of the history it looks back. The random modes
// draw from SeededGenerator: 100 table values first, then (RANDALL) one per quad.
void ComputeDelays(const DelaySettings& settings, float* delays);

struct RingSettings {
  float diameter = 1.0f;      // ring radius 50·diameter
  float ringWidth = 0.5f;     // 100·ringWidth along the axis
  float imageSpan = 0.0f;     // "Frames": one copy of the image spans imageSpan·n + 1 quads
  float ringInterval = 0.0f;  // gap of 100·ringInterval between rings
  int ringCount = 4;
  int segmentCount = 11;
  bool horizontalTexture = false;
  bool mirrorMode = false;
  int writeIndex = 0;  // the history slice of the current input
  int depth = 128;     // slices in the history
};

// Writes 4 · ringCount · segmentCount vertices of kFloatsPerVertex floats each.
void BuildRings(const RingSettings& settings, const float* delays, float* vertices);

}  // namespace tunnel
