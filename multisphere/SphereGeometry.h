// SphereGeometry.h — the multi-sphere's unit sphere and its index lists as plain
// computation: no GL, so the render pass writes into mapped buffers and tests and
// benchmarks into a std::vector.
//
//   SphereSettings sphere;                     // when a count or the input size changed:
//   sphere.countX = countX, sphere.countY = countY;
//   SetTextureRange(width, height, hardwareWidth, hardwareHeight, sphere);
//   WriteSphereVertices(sphere, mappedVertices);                  // VertexCount(...) vertices
//   if (BufferFor(drawMode) != IndexBuffer::kNone)                // when the list changed:
//     WriteIndices(drawMode, countX, countY, seed, mappedIndices);  // into that buffer
//
// The sphere is 2·countY − 1 latitude rings of countX vertices, ring q holding
// vertices q·countX .. q·countX + countX − 1. Ring 0 is the equator, rings
// 1 .. countY − 1 step towards −Y by 90/countY degrees, rings countY ..
// 2·countY − 2 towards +Y; the poles are never reached. Each ring starts at
// longitude 0 (x = 0, z < 0) and turns about +Y; its s falls from sMax in equal
// steps towards 0.025, its t is tMax/2 on the equator, larger to the south.
//
// Contract: countX even in 2..400 and countY in 1..100 (the buffers are sized for
// these limits); every writer writes exactly the count its Count function gives,
// starting at the pointer, and touches nothing else. WriteRandomRingIndices seeds
// and advances the thread's SeededGenerator.
#pragma once

#include <cstddef>
#include <cstdint>

namespace multisphere {

constexpr int kMaxCountX = 400;
constexpr int kMaxCountY = 100;

// Buffer capacities, allocated once for the largest counts.
constexpr int kVertexCapacity = 80000;
constexpr int kRingIndexCapacity = 80200;
constexpr int kMeridianIndexCapacity = 79600;
constexpr int kQuadIndexCapacity = 318400;

// One sphere vertex: the position on the unit sphere, then the texture
// coordinates into the input frame (offset 12).
struct SphereVertex {
  float x, y, z;
  float s, t;
};
static_assert(sizeof(SphereVertex) == 20, "the vertex buffer layout is five packed floats");

constexpr size_t kVertexBufferBytes = kVertexCapacity * sizeof(SphereVertex);      // 1,600,000
constexpr size_t kRingIndexBytes = kRingIndexCapacity * sizeof(uint32_t);          // 320,800
constexpr size_t kMeridianIndexBytes = kMeridianIndexCapacity * sizeof(uint32_t);  // 318,400
constexpr size_t kQuadIndexBytes = kQuadIndexCapacity * sizeof(uint32_t);          // 1,273,600

constexpr int RingCount(int countY) { return 2 * countY - 1; }
constexpr int VertexCount(int countX, int countY) { return RingCount(countY) * countX; }
constexpr int RingIndexCount(int countX, int countY) { return VertexCount(countX, countY); }
// countX/2 great circles of 4·countY − 2 vertices each.
constexpr int MeridianIndexCount(int countX, int countY) { return countX / 2 * (4 * countY - 2); }
// countX quads in each of the 2·(countY − 1) bands between neighbouring rings.
constexpr int QuadIndexCount(int countX, int countY) { return 8 * (countY - 1) * countX; }

static_assert(VertexCount(kMaxCountX, kMaxCountY) <= kVertexCapacity, "vertex buffer too small");
static_assert(MeridianIndexCount(kMaxCountX, kMaxCountY) == kMeridianIndexCapacity,
              "the largest meridian list fills its buffer");
static_assert(QuadIndexCount(kMaxCountX, kMaxCountY) <= kQuadIndexCapacity, "quad buffer too small");

// Rotate a point of three floats in place by degrees:
//   about X: y' = c·y + d·z, z' = c·z − d·y   (positive degrees turn −z towards −y)
//   about Y: x' = c·x + d·z, z' = c·z − d·x   (positive degrees turn −z towards −x)
// with the angle in radians, c = cos and d = sin each rounded to float, and each
// new coordinate rounded to float once. The new coordinates come from the old
// ones, so repeated calls accumulate float rounding exactly as the sphere's
// vertices do.
void RotateAboutX(float point[3], float degrees);
void RotateAboutY(float point[3], float degrees);

struct SphereSettings {
  int countX = 100;     // vertices per ring
  int countY = 25;      // rings per hemisphere, the equator included
  float sMax = 0.975f;  // s of each ring's first vertex: used width fraction − 0.025
  float tMax = 1.0f;    // used height fraction; the equator sits at tMax/2
};

// sMax and tMax from the input texture: the picture covers width/hardwareWidth by
// height/hardwareHeight of it.
void SetTextureRange(uint32_t width, uint32_t height, uint32_t hardwareWidth, uint32_t hardwareHeight,
                     SphereSettings& settings);

// Writes VertexCount(countX, countY) vertices, the southern rings then the
// northern ones; returns that count.
int WriteSphereVertices(const SphereSettings& settings, SphereVertex* vertices);

// The values of "Draw mode", in its order: what each shell is drawn as.
enum DrawMode {
  kPoints, kSmoothPoints,
  kRings,          // each ring as a closed line
  kGreatCircles,   // great circles through both hemispheres as closed lines
  kOutlinedQuads, kFilledQuads,  // quads between neighbouring rings
  kRandomLines,    // closed lines through the vertices in a random order
  kDrawModeCount
};

// Rings and random lines draw each ring as a closed line of countX indices from
// the ring list, great circles from the meridian list, quads from the quad
// list; points draw the vertices directly.
enum class IndexBuffer { kNone, kRing, kMeridian, kQuad };
IndexBuffer BufferFor(int drawMode);

// kRings: every vertex in order. Returns RingIndexCount.
int WriteRingIndices(int countX, int countY, uint32_t* indices);
// kRandomLines: RingIndexCount indices drawn from SeededGenerator seeded with seed,
// each below the vertex count (repeats and gaps are expected). Returns the count.
int WriteRandomRingIndices(int countX, int countY, uint32_t seed, uint32_t* indices);
// kGreatCircles: for each longitude j < countX/2 one closed loop down the southern rings
// at j, back up at j + countX/2, up the northern rings there and down at j.
// Returns MeridianIndexCount.
int WriteMeridianIndices(int countX, int countY, uint32_t* indices);
// kOutlinedQuads and kFilledQuads: four indices per quad, the southern band outwards from the
// equator, then the northern band. Returns QuadIndexCount.
int WriteQuadIndices(int countX, int countY, uint32_t* indices);

// The list of a draw mode, into the buffer BufferFor(drawMode) names; writes
// nothing for points. Returns the number of indices written.
int WriteIndices(int drawMode, int countX, int countY, uint32_t seed, uint32_t* indices);

}  // namespace multisphere
