#include "BoxGrid.h"

#include "Projection.h"

namespace {

// Two texel rows of the 256-row history kept clear of the slice edge.
constexpr float kLo = 2.0f / 256;
constexpr float kHi = 1.0f - kLo;

// Front, top, bottom, left, right, back; four corners each, counter-clockwise
// seen from outside. The front face (z = +0.5) faces the viewer.
constexpr TemplateVertex kBox[kBoxVertices] = {
    {+0.5f, -0.5f, +0.5f, kHi, kLo}, {+0.5f, +0.5f, +0.5f, kHi, kHi},
    {-0.5f, +0.5f, +0.5f, kLo, kHi}, {-0.5f, -0.5f, +0.5f, kLo, kLo},
    {+0.5f, +0.5f, +0.5f, kHi, kLo}, {+0.5f, +0.5f, -0.5f, kHi, kHi},
    {-0.5f, +0.5f, -0.5f, kLo, kHi}, {-0.5f, +0.5f, +0.5f, kLo, kLo},
    {+0.5f, -0.5f, +0.5f, kHi, kHi}, {-0.5f, -0.5f, +0.5f, kLo, kHi},
    {-0.5f, -0.5f, -0.5f, kLo, kLo}, {+0.5f, -0.5f, -0.5f, kHi, kLo},
    {-0.5f, +0.5f, +0.5f, kHi, kHi}, {-0.5f, +0.5f, -0.5f, kLo, kHi},
    {-0.5f, -0.5f, -0.5f, kLo, kLo}, {-0.5f, -0.5f, +0.5f, kHi, kLo},
    {+0.5f, +0.5f, -0.5f, kHi, kHi}, {+0.5f, +0.5f, +0.5f, kLo, kHi},
    {+0.5f, -0.5f, +0.5f, kLo, kLo}, {+0.5f, -0.5f, -0.5f, kHi, kLo},
    {-0.5f, -0.5f, -0.5f, kLo, kHi}, {-0.5f, +0.5f, -0.5f, kLo, kLo},
    {+0.5f, +0.5f, -0.5f, kHi, kLo}, {+0.5f, -0.5f, -0.5f, kHi, kHi},
};
constexpr int kBackFace = 20;
// The back face's texture coordinates with "Flip back": mirrored, so the picture
// reads correctly from behind instead of turned by 180 degrees.
constexpr float kFlippedBack[4][2] = {{kHi, kLo}, {kHi, kHi}, {kLo, kHi}, {kLo, kLo}};

// The hot loop: M copies of each box's centre and r, written in one sequential
// stream with no call or branch per vertex.
template <int M>
void WriteInstances(const BoxLayout& g, const float* delays, float writeOffset, InstanceVertex* out) {
  const int strideZ = g.countX * g.countY;
  for (int x = 0; x < g.countX; ++x) {
    const float cx = g.x0 + x * g.stepX;
    for (int y = 0; y < g.countY; ++y) {
      const float cy = g.y0 - y * g.stepY;
      const float* delay = delays + x + g.countX * y;
      float cz = g.z0;
      for (int z = 0; z < g.countZ; ++z) {
        const InstanceVertex v{cx, cy, cz, delay[z * strideZ] + writeOffset};
        for (int k = 0; k < M; ++k) out[k] = v;
        out += M;
        cz -= g.stepZ;
      }
    }
  }
}

}  // namespace

void WriteBoxTemplate(bool onlyFront, bool flipBack, TemplateVertex* vertices, int boxCount) {
  TemplateVertex box[kBoxVertices];
  for (int k = 0; k < kBoxVertices; ++k) box[k] = kBox[k];
  if (flipBack) {
    for (int k = 0; k < 4; ++k) {
      box[kBackFace + k].s = kFlippedBack[k][0];
      box[kBackFace + k].t = kFlippedBack[k][1];
    }
  }
  const int m = VerticesPerBox(onlyFront);
  for (int b = 0; b < boxCount; ++b)
    for (int k = 0; k < m; ++k) *vertices++ = box[k];
}

BoxSize SizeOfBox(float size, float ratio, float aspect) {
  const float height = static_cast<float>(100 * SignedSquare(size, 0));
  return {aspect * ratio / 0.5f * height, height};
}

BoxLayout LayOutBoxes(const BoxGridSettings& s) {
  BoxLayout g;
  g.countX = s.countX;
  g.countY = s.countY;
  g.countZ = s.countZ;
  g.box = SizeOfBox(s.size, s.ratio, s.aspect);
  g.frontDistance = 100 / (5 / s.nearPlane);
  g.viewHeight = 10 * g.frontDistance / s.nearPlane;
  const float sx = g.box.width, sy = g.box.height, E = g.frontDistance, G = g.viewHeight;
  g.stepX = sx + s.intervalX;
  g.stepY = sy + s.intervalY;
  g.stepZ = sx + s.intervalZ;
  g.extentX = s.countX * g.stepX - s.intervalX;
  g.extentY = s.countY * g.stepY - s.intervalY;
  g.spanZ = (s.countZ - 1) * g.stepZ;
  const float offX = (s.positionX - 0.5f) * (g.extentX + 100 + G);
  const float offY = (s.positionY - 0.5f) * (g.extentY + 100 + G);
  const float offZ = s.positionZ * (g.spanZ + E);
  g.x0 = offX - g.extentX / 2 + sx / 2;
  g.y0 = g.extentY / 2 + offY - sy / 2;
  g.z0 = offZ - E;
  g.centreX = offX;
  g.centreY = offY;
  g.centreZ = offZ - E - g.spanZ / 2;
  return g;
}

void WriteBoxInstances(const BoxLayout& layout, int verticesPerBox, const float* delays, float writeOffset,
                       InstanceVertex* vertices) {
  if (verticesPerBox == kFrontVertices)
    WriteInstances<kFrontVertices>(layout, delays, writeOffset, vertices);
  else
    WriteInstances<kBoxVertices>(layout, delays, writeOffset, vertices);
}
