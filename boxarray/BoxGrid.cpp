#include "BoxGrid.h"

#include "Projection.h"

namespace boxarray {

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
    const float cx = static_cast<float>(g.x0 + x * static_cast<double>(g.stepX));
    for (int y = 0; y < g.countY; ++y) {
      const float cy = static_cast<float>(g.y0 - y * static_cast<double>(g.stepY));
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

// Each quantity is formed in double precision from the stored floats and kept
// as a float, one rounding per quantity.
BoxSize SizeOfBox(float size, float ratio, float aspect) {
  const float height = static_cast<float>(100 * SignedSquare(size, 0));
  return {static_cast<float>(static_cast<double>(aspect) * ratio / 0.5 * height), height};
}

BoxLayout LayOutBoxes(const arraygrid::GridSettings& s) {
  BoxLayout g;
  g.countX = s.countX;
  g.countY = s.countY;
  g.countZ = s.countZ;
  g.box = SizeOfBox(s.size, s.ratio, s.aspect);
  const double n = s.nearPlane;
  g.frontDistance = static_cast<float>(100 / (5 / n));
  g.viewHeight = static_cast<float>(10 * static_cast<double>(g.frontDistance) / n);
  const double sx = g.box.width, sy = g.box.height, E = g.frontDistance, G = g.viewHeight;
  g.stepX = static_cast<float>(sx + s.intervalX);
  g.stepY = static_cast<float>(sy + s.intervalY);
  g.stepZ = static_cast<float>(sx + s.intervalZ);
  g.extentX = static_cast<float>(s.countX * static_cast<double>(g.stepX) - s.intervalX);
  g.extentY = static_cast<float>(s.countY * static_cast<double>(g.stepY) - s.intervalY);
  g.spanZ = static_cast<float>((s.countZ - 1) * static_cast<double>(g.stepZ));
  const float offX = static_cast<float>((s.positionX - 0.5) * (g.extentX + 100.0 + G));
  const float offY = static_cast<float>((s.positionY - 0.5) * (g.extentY + 100.0 + G));
  const float offZ = static_cast<float>(s.positionZ * (g.spanZ + E));
  g.x0 = static_cast<float>(offX - g.extentX / 2.0 + sx / 2);
  g.y0 = static_cast<float>(g.extentY / 2.0 + offY - sy / 2);
  g.z0 = static_cast<float>(offZ - E);
  g.centreX = offX;
  g.centreY = offY;
  g.centreZ = static_cast<float>(offZ - E - g.spanZ / 2.0);
  return g;
}

void WriteBoxInstances(const BoxLayout& layout, int verticesPerBox, const float* delays, float writeOffset,
                       InstanceVertex* vertices) {
  if (verticesPerBox == kFrontVertices)
    WriteInstances<kFrontVertices>(layout, delays, writeOffset, vertices);
  else
    WriteInstances<kBoxVertices>(layout, delays, writeOffset, vertices);
}

}  // namespace boxarray
