// BoxGrid.h — the box array's geometry as plain computation.
//
// Nothing here calls GL: tests and the benchmark run it on a std::vector, the
// render pass on the staging memory and the mapped instance buffer.
//
//   WriteBoxTemplate(onlyFront, flipBack, staging, kMaxBoxes);   // when a switch changes
//   BoxLayout layout = LayOutBoxes(settings);                     // every frame
//   GridRotation(layout.centreX, layout.centreY, layout.centreZ, ...);  // the "rotate" uniform
//   WriteBoxInstances(layout, VerticesPerBox(onlyFront), delays, writeOffset, mapped);
//
// Every box is drawn from its own copy of the template (so one non-instanced
// draw covers the grid); vertex k of the template buffer pairs with vertex k of
// the instance buffer, which carries the box centre and its frame coordinate r.
// Layer z = 0 is the front one, nearest the viewer.
#pragma once

#include <cstddef>

#include "GridSettings.h"

namespace boxarray {

constexpr int kMaxBoxesPerAxis = 40;
constexpr int kMaxBoxes = kMaxBoxesPerAxis * kMaxBoxesPerAxis * kMaxBoxesPerAxis;
constexpr int kBoxVertices = 24;    // six quads
constexpr int kFrontVertices = 4;   // the front quad alone ("Only front")

// A corner of the unit box (vertex array) and its texture coordinates.
struct TemplateVertex {
  float x, y, z;
  float s, t;
};
// The centre of the box a vertex belongs to and its frame coordinate r ("aPosition").
struct InstanceVertex {
  float cx, cy, cz;
  float r;
};
static_assert(sizeof(TemplateVertex) == 20, "the template buffer layout is five floats");
static_assert(sizeof(InstanceVertex) == 16, "the instance buffer layout is four floats");
constexpr size_t kTemplateBytes = sizeof(TemplateVertex) * kBoxVertices * kMaxBoxes;  // 30,720,000
constexpr size_t kInstanceBytes = sizeof(InstanceVertex) * kBoxVertices * kMaxBoxes;  // 24,576,000

inline int VerticesPerBox(bool onlyFront) { return onlyFront ? kFrontVertices : kBoxVertices; }

// Writes VerticesPerBox(onlyFront)·boxCount vertices: the template repeated once
// per box. "Flip back" mirrors the back face's picture so it reads correctly
// from behind; every face is wound counter-clockwise seen from outside.
void WriteBoxTemplate(bool onlyFront, bool flipBack, TemplateVertex* vertices, int boxCount);

// Box height and width: 100·Size·|Size| high, aspect·Ratio/0.5 times that wide
// (and as deep as wide).
struct BoxSize {
  float width, height;
};
BoxSize SizeOfBox(float size, float ratio, float aspect);

struct BoxLayout {
  int countX, countY, countZ;
  BoxSize box;
  float frontDistance;  // E: where the visible half-height is 100 units
  float viewHeight;     // G: the visible height there (200)
  float stepX, stepY, stepZ;
  float extentX, extentY, spanZ;
  float x0, y0, z0;                 // centre of box (0, 0, 0), the front layer's z
  float centreX, centreY, centreZ;  // the grid centre the rotation turns about
};

BoxLayout LayOutBoxes(const arraygrid::GridSettings& settings);

// Writes verticesPerBox·countX·countY·countZ vertices in one pass, x outermost
// and z innermost: each box's centre and r = delays[x + cX·(y + cY·z)] +
// writeOffset, repeated for every vertex of the box.
void WriteBoxInstances(const BoxLayout& layout, int verticesPerBox, const float* delays, float writeOffset,
                       InstanceVertex* vertices);

}  // namespace boxarray
