// ScreenGrid.h — where the screens of the screen array stand, as plain computation.
//
// Nothing here calls GL: a test or a benchmark runs it on a std::vector, the
// render pass on the mapped vertex buffer.
//
//   ScreenLayout layout = LayOutScreens(settings);            // sizes, steps, depths
//   GridRotation(layout.centreX, layout.centreY, layout.centreZ, ...);  // the "rotate" uniform
//   WriteScreenQuads(layout, delays, writeOffset, offsets, vertices);
//
// Screen (x, y, z) has its delay entry at delays[x·2500 + y·50 + z]; layer z = 0
// is the front one. Screens are written back layer first, so that blending
// without a depth test draws them in the right order.
#pragma once

#include <cstddef>

#include "GridSettings.h"

namespace screenarray {

constexpr int kMaxScreensPerAxis = 50;
constexpr int kMaxScreens = kMaxScreensPerAxis * kMaxScreensPerAxis * kMaxScreensPerAxis;
constexpr int kDelayStrideX = kMaxScreensPerAxis * kMaxScreensPerAxis;
constexpr int kDelayStrideY = kMaxScreensPerAxis;
constexpr int kOffsetCount = 3 * kMaxScreens;  // a displacement x, y, z per screen

// One corner of a screen: the corner relative to the centre (vertex array), its
// texture coordinates, the screen centre (read as the colour array) and the
// frame coordinate r (attribute "frameAttr").
struct ScreenVertex {
  float x, y, z;
  float s, t;
  float cx, cy, cz;
  float r;
};
static_assert(sizeof(ScreenVertex) == 36, "the vertex buffer layout is nine floats");
constexpr size_t kVertexBufferBytes = sizeof(ScreenVertex) * 4 * kMaxScreens;  // 18,000,000

struct ScreenLayout {
  int countX, countY, countZ;
  float width, height;  // negative values mirror the picture
  float stepX, stepY, stepZ;
  float extentX, extentY, extentZ;
  float x0, y0, z0;                   // centre of screen (0, 0), z of the front layer
  float centreX, centreY, centreZ;    // the grid centre the rotation turns about
  float frontDepth, backDepth;        // uniforms of the depth fade
};

ScreenLayout LayOutScreens(const arraygrid::GridSettings& settings);

// Writes the 4·countX·countY·countZ vertices of all screens in one pass.
// writeOffset is writeIndex/depth; offsets is null when "Randomize" is 0,
// otherwise three floats per screen in drawing order.
void WriteScreenQuads(const ScreenLayout& layout, const float* delays, float writeOffset, const float* offsets,
                      ScreenVertex* vertices);

// Seeds SeededGenerator with seed and fills count displacements in
// −100·randomize .. +100·randomize.
void FillRandomOffsets(float randomize, int seed, float* offsets, size_t count);

}  // namespace screenarray
