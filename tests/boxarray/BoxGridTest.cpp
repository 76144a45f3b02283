// The box template, the placement of every box and the grid rotation, on plain memory.
#include <gtest/gtest.h>

#include <vector>

#include "BoxGrid.h"
#include "GridRotation.h"
#include "Projection.h"

namespace {

// These are 1/128 and 127/128, which a float holds exactly, so the tests can compare them with ==.
constexpr float kLo = 0.0078125f, kHi = 0.9921875f;

bool SameVertex(const boxarray::TemplateVertex& a, const boxarray::TemplateVertex& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.s == b.s && a.t == b.t;
}

// Allocates one vertex more than the boxes need and fills everything with −9, a value no corner or
// texture coordinate takes. An entry that still holds −9 was not written.
std::vector<boxarray::TemplateVertex> Template(bool onlyFront, bool flipBack, int boxes) {
  std::vector<boxarray::TemplateVertex> v(boxarray::kBoxVertices * boxes + 1,
                                          boxarray::TemplateVertex{-9, -9, -9, -9, -9});
  boxarray::WriteBoxTemplate(onlyFront, flipBack, v.data(), boxes);
  return v;
}

// The faces come in the order front, top, bottom, left, right, back, four corners apiece. Three
// boxes are written to show that the template repeats unchanged from box to box.
TEST(BoxTemplate, TwentyFourCornersOfSixFaces) {
  const boxarray::TemplateVertex expected[24] = {
      {+.5f, -.5f, +.5f, kHi, kLo}, {+.5f, +.5f, +.5f, kHi, kHi}, {-.5f, +.5f, +.5f, kLo, kHi},
      {-.5f, -.5f, +.5f, kLo, kLo}, {+.5f, +.5f, +.5f, kHi, kLo}, {+.5f, +.5f, -.5f, kHi, kHi},
      {-.5f, +.5f, -.5f, kLo, kHi}, {-.5f, +.5f, +.5f, kLo, kLo}, {+.5f, -.5f, +.5f, kHi, kHi},
      {-.5f, -.5f, +.5f, kLo, kHi}, {-.5f, -.5f, -.5f, kLo, kLo}, {+.5f, -.5f, -.5f, kHi, kLo},
      {-.5f, +.5f, +.5f, kHi, kHi}, {-.5f, +.5f, -.5f, kLo, kHi}, {-.5f, -.5f, -.5f, kLo, kLo},
      {-.5f, -.5f, +.5f, kHi, kLo}, {+.5f, +.5f, -.5f, kHi, kHi}, {+.5f, +.5f, +.5f, kLo, kHi},
      {+.5f, -.5f, +.5f, kLo, kLo}, {+.5f, -.5f, -.5f, kHi, kLo}, {-.5f, -.5f, -.5f, kLo, kHi},
      {-.5f, +.5f, -.5f, kLo, kLo}, {+.5f, +.5f, -.5f, kHi, kLo}, {+.5f, -.5f, -.5f, kHi, kHi}};
  std::vector<boxarray::TemplateVertex> plain = Template(false, false, 3);
  std::vector<boxarray::TemplateVertex> flipped = Template(false, true, 3);
  for (int b = 0; b < 3; ++b)
    for (int k = 0; k < 24; ++k) {
      EXPECT_TRUE(SameVertex(plain[b * 24 + k], expected[k])) << "box " << b << " vertex " << k;
      // Vertices 20 to 23 are the back face, the one part that the flip may alter.
      if (k < 20) {
        EXPECT_TRUE(SameVertex(flipped[b * 24 + k], expected[k])) << "flipped vertex " << k;
      }
    }
  // "Flip back" mirrors the back face's picture and keeps its corners.
  const float flippedST[4][2] = {{kHi, kLo}, {kHi, kHi}, {kLo, kHi}, {kLo, kLo}};
  // Both s and t change ends, (kLo, kHi) becoming (kHi, kLo), which turns the picture by 180°. The
  // index 24 + 20 + k looks at the second box, so a flip applied to the first box alone would
  // fail.
  for (int k = 0; k < 4; ++k) {
    const boxarray::TemplateVertex& v = flipped[24 + 20 + k];
    EXPECT_EQ(v.x, expected[20 + k].x);
    EXPECT_EQ(v.z, expected[20 + k].z);
    EXPECT_EQ(v.s, flippedST[k][0]);
    EXPECT_EQ(v.t, flippedST[k][1]);
  }
  EXPECT_EQ(plain[72].x, -9.0f);  // nothing past the last box
}

// Takes the cross product of two edges as the face normal and compares it with the direction from
// the box centre to the face. Corner 3 of a face is not looked at.
TEST(BoxTemplate, EveryFaceIsCounterClockwiseFromOutside) {
  std::vector<boxarray::TemplateVertex> v = Template(false, false, 1);
  for (int face = 0; face < 6; ++face) {
    const boxarray::TemplateVertex* q = &v[face * 4];
    float ax = q[1].x - q[0].x, ay = q[1].y - q[0].y, az = q[1].z - q[0].z;
    float bx = q[2].x - q[0].x, by = q[2].y - q[0].y, bz = q[2].z - q[0].z;
    float nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
    // The sum of two opposite corners is twice the face centre, which points outwards because the
    // box is centred on the origin. For the front face the normal is (0, 0, 1) and the sum (0, 0,
    // 1), giving 1.
    float outward = nx * (q[0].x + q[2].x) + ny * (q[0].y + q[2].y) + nz * (q[0].z + q[2].z);
    EXPECT_GT(outward, 0.0f) << "face " << face;
  }
}

// Both flags are set here, yet the result must match an unflipped template, since the flip
// concerns a face that is not written. 80 boxes of 4 vertices end at 320, and the entry after that
// must still be −9.
TEST(BoxTemplate, OnlyFrontRepeatsTheFrontQuadAlone) {
  std::vector<boxarray::TemplateVertex> v = Template(true, true, 80);
  std::vector<boxarray::TemplateVertex> full = Template(false, false, 1);
  for (int k = 0; k < 320; ++k) EXPECT_TRUE(SameVertex(v[k], full[k % 4])) << k;
  EXPECT_EQ(v[320].x, -9.0f);
  EXPECT_EQ(boxarray::VerticesPerBox(true) * 4 * 5 * 4, 320);
}

// The common starting point: 4 × 5 × 4 = 80 boxes with a gap of 12, centred in x and y, with the
// front layer at the front distance. Tests change single fields of the copy they get.
arraygrid::GridSettings Defaults(float aspect) {
  arraygrid::GridSettings s{};
  s.aspect = aspect;
  s.nearPlane = static_cast<float>(NearPlane(0.5f));
  s.countX = 4;
  s.countY = 5;
  s.countZ = 4;
  s.size = 0.5f;
  s.ratio = 0.5f;
  s.intervalX = s.intervalY = s.intervalZ = 12.0f;
  s.positionX = s.positionY = 0.5f;
  s.positionZ = 0.0f;
  return s;
}

TEST(BoxLayout, DefaultsCentreA173UnitGridAtTheFrontDistance) {
  const float aspect = 640.0f / 360;
  boxarray::BoxLayout g = boxarray::LayOutBoxes(Defaults(aspect));
  EXPECT_FLOAT_EQ(g.frontDistance, 127.0f);  // 100/(5/6.35)
  EXPECT_FLOAT_EQ(g.viewHeight, 200.0f);
  EXPECT_FLOAT_EQ(g.box.height, 25.0f);
  EXPECT_FLOAT_EQ(g.box.width, 25.0f * aspect);
  // Five boxes of 25 with a gap of 12 make 5·37 − 12 = 173, as the last box has no gap after it.
  EXPECT_FLOAT_EQ(g.extentY, 173.0f);
  EXPECT_FLOAT_EQ(g.extentX, 4 * (25.0f * aspect + 12) - 12);
  EXPECT_FLOAT_EQ(g.z0, -g.frontDistance);
  EXPECT_FLOAT_EQ(g.centreX, 0.0f);
  EXPECT_FLOAT_EQ(g.centreY, 0.0f);
  // Four layers span three steps, so the centre lies one and a half steps behind the front layer.
  EXPECT_FLOAT_EQ(g.centreZ, -g.frontDistance - 1.5f * g.stepZ);
  // The outer boxes sit symmetrically about the view axis.
  EXPECT_FLOAT_EQ(g.x0 - g.box.width / 2, -g.extentX / 2);
  EXPECT_FLOAT_EQ(g.y0 + g.box.height / 2, 86.5f);
}

// With one layer there is no span to halve, so the centre must equal z0 exactly and not just
// nearly.
TEST(BoxLayout, OneLayerTurnsAboutTheFrontLayer) {
  arraygrid::GridSettings s = Defaults(1.0f);
  s.countZ = 1;
  boxarray::BoxLayout g = boxarray::LayOutBoxes(s);
  EXPECT_EQ(g.spanZ, 0.0f);
  EXPECT_EQ(g.centreZ, g.z0);
}

// Lays out the boxes and writes their instances for the tests to inspect. The delays are multiples
// of 1/1024, exact in a float and different for each box, so a delay value tells which table entry
// was read. The members are initialised in the order of their declaration, and the constructor
// body relies on all three.
struct Placement {
  explicit Placement(const arraygrid::GridSettings& s, int verticesPerBox = boxarray::kBoxVertices,
                     float writeOffset = 0.0f)
      : layout(boxarray::LayOutBoxes(s)),
        delays(boxarray::kMaxBoxes),
        vertices(verticesPerBox * boxarray::kMaxBoxes + 1, {-9, -9, -9, -9}) {
    for (int i = 0; i < boxarray::kMaxBoxes; ++i) delays[i] = i / 1024.0f;
    boxarray::WriteBoxInstances(layout, verticesPerBox, delays.data(), writeOffset, vertices.data());
  }
  boxarray::BoxLayout layout;
  std::vector<float> delays;
  std::vector<boxarray::InstanceVertex> vertices;
};

// Boxes are written with z running fastest, but the delay table runs fastest in x. Box (1, 2, 3)
// starts at vertex 31·24 = 744 and reads entry 1 + 4·(2 + 5·3) = 69.
TEST(BoxPlacement, EveryVertexOfABoxCarriesItsCentreAndDelay) {
  Placement p(Defaults(1.0f), boxarray::kBoxVertices, 0.25f);
  const float E = p.layout.frontDistance;
  int k = 0;
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 5; ++y)
      for (int z = 0; z < 4; ++z)
        for (int v = 0; v < 24; ++v, ++k) {
          const boxarray::InstanceVertex& i = p.vertices[k];
          // The step is 25 + 12 = 37 and extentX is 136, so the first centre is −68 + 12.5 =
          // −55.5.
          ASSERT_FLOAT_EQ(i.cx, -55.5f + 37 * x) << k;
          ASSERT_FLOAT_EQ(i.cy, 74.0f - 37 * y) << k;
          ASSERT_FLOAT_EQ(i.cz, -E - 37 * z) << k;
          ASSERT_EQ(i.r, (x + 4 * (y + 5 * z)) / 1024.0f + 0.25f) << k;
        }
  EXPECT_EQ(p.vertices[1920].cx, -9.0f);  // 24·80 vertices, no more
}

// Compares with EXPECT_EQ, so the expressions here must round at the same places as the layout
// code. The uneven settings make a cast that is moved show up in the last bits. The 64,000 boxes
// use four vertices apiece, and the first of them is checked.
TEST(BoxPlacement, QuantitiesAreFormedInDoublePrecisionAndRoundedOnce) {
  arraygrid::GridSettings s = Defaults(16.0f / 9);
  s.countX = s.countY = s.countZ = 40;
  s.size = 0.37f;
  s.ratio = 0.71f;
  s.intervalX = 3.7f, s.intervalY = 11.3f, s.intervalZ = 7.9f;
  s.positionX = 0.83f, s.positionY = 0.29f, s.positionZ = 0.61f;
  Placement p(s, boxarray::kFrontVertices);
  const boxarray::BoxLayout& g = p.layout;
  const double sx = static_cast<double>(s.aspect) * s.ratio / 0.5 * g.box.height;
  EXPECT_EQ(g.box.width, static_cast<float>(sx));
  const float offX = static_cast<float>((s.positionX - 0.5) * (g.extentX + 100.0 + g.viewHeight));
  EXPECT_EQ(g.centreX, offX);
  EXPECT_EQ(g.x0, static_cast<float>(offX - g.extentX / 2.0 + g.box.width / 2.0));
  int k = 0;
  for (int x = 0; x < 40; ++x)
    for (int y = 0; y < 40; ++y) {
      // Depth is the exception to the single rounding: it is accumulated in float, so z0 − z·stepZ
      // could differ in the last bit and fail the exact comparison.
      float cz = g.z0;  // each layer one float step of stepZ behind the last
      for (int z = 0; z < 40; ++z, k += boxarray::kFrontVertices, cz -= g.stepZ) {
        ASSERT_EQ(p.vertices[k].cx, static_cast<float>(g.x0 + x * static_cast<double>(g.stepX))) << x;
        ASSERT_EQ(p.vertices[k].cy, static_cast<float>(g.y0 - y * static_cast<double>(g.stepY))) << y;
        ASSERT_EQ(p.vertices[k].cz, cz) << z;
      }
    }
}

// The last box, (3, 4, 3), fills vertices 316 to 319 and stands three steps of 37 behind the
// front, hence 111.
TEST(BoxPlacement, OnlyFrontWritesFourVerticesPerBox) {
  Placement p(Defaults(1.0f), boxarray::kFrontVertices);
  EXPECT_EQ(p.vertices[319].cz, -p.layout.frontDistance - 111);
  EXPECT_EQ(p.vertices[316].cz, p.vertices[319].cz);
  EXPECT_EQ(p.vertices[320].cx, -9.0f);
}

// The four layers of the first column come first in the buffer, so vertex 3·24 belongs to the
// layer at the back.
TEST(BoxPlacement, PositionByZOnePutsTheBackLayerAtTheEye) {
  arraygrid::GridSettings s = Defaults(1.0f);
  s.positionZ = 1.0f;
  Placement p(s);
  EXPECT_FLOAT_EQ(p.vertices[0].cz, 111.0f);     // front layer, behind the viewer
  EXPECT_FLOAT_EQ(p.vertices[3 * 24].cz, 0.0f);  // back layer
}

// Applies a column-major matrix to a point.
void Apply(const float m[16], float x, float y, float z, float out[3]) {
  // The translation sits in elements 12 to 14. The point counts as w = 1 and the bottom row is
  // ignored, which suits a rotation about a centre.
  for (int r = 0; r < 3; ++r) out[r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r];
}

TEST(BoxGridRotation, TurnsCentresAboutTheGridCentre) {
  boxarray::BoxLayout g = boxarray::LayOutBoxes(Defaults(1.0f));
  const float cx = g.centreX, cy = g.centreY, cz = g.centreZ;
  float m[16], p[3];
  arraygrid::GridRotation(g.centreX, g.centreY, g.centreZ, 0.5f, 0.5f, 0.5f, m);
  // A parameter of 0.5 means no turn. The indices divisible by 5 are the diagonal, and the match
  // must be exact, with no remainder from moving to the grid centre and back.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], i % 5 == 0 ? 1.0f : 0.0f) << i;

  struct Case {
    float rx, ry, rz;
    float from[3], to[3];  // offsets from the grid centre
  } cases[] = {
      {0.5f, 0.75f, 0.5f, {0, 0, 10}, {10, 0, 0}},   // 90° about Y
      {0.75f, 0.5f, 0.5f, {0, 10, 0}, {0, 0, 10}},   // 90° about X
      {0.5f, 0.5f, 0.75f, {10, 0, 0}, {0, 10, 0}},   // 90° about Z
      {0.75f, 0.75f, 0.5f, {10, 0, 0}, {0, 10, 0}},  // Rx·Ry: Y turns it to −z first, then X to +y
      {0.5f, 1.0f, 0.5f, {3, 4, 5}, {-3, 4, -5}},    // 180° about Y
  };
  // A quarter of the parameter range is 90°. The fourth case fixes the order of the turns: X
  // before Y would leave (10, 0, 0) alone at first and end at (0, 0, −10).
  for (const Case& c : cases) {
    arraygrid::GridRotation(g.centreX, g.centreY, g.centreZ, c.rx, c.ry, c.rz, m);
    Apply(m, cx + c.from[0], cy + c.from[1], cz + c.from[2], p);
    SCOPED_TRACE(testing::Message() << c.rx << " " << c.ry << " " << c.rz);
    EXPECT_NEAR(p[0], cx + c.to[0], 1e-3);
    EXPECT_NEAR(p[1], cy + c.to[1], 1e-3);
    EXPECT_NEAR(p[2], cz + c.to[2], 1e-3);
  }
}

}  // namespace
