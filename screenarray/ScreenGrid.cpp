/*
 * Turns the grid settings into screen sizes, steps and depths, and from these writes four vertices
 * per screen into memory the caller supplies. LayOutScreens comes first, since WriteScreenQuads
 * takes its result. The displacements of FillRandomOffsets are consumed in drawing order, not by
 * grid index, so a change to the loop order also changes which screen gets which triple.
 */
#include "ScreenGrid.h"

#include <cmath>

#include "Projection.h"
#include "SeededGenerator.h"

namespace screenarray {

// Sizes the screens in one of two ways, then places the grid from the resulting extents. The
// counts must be at least 1, because autosize divides by them.
ScreenLayout LayOutScreens(const arraygrid::GridSettings& s) {
  // Each quantity is formed in double precision and kept as a float.
  ScreenLayout l{};
  l.countX = s.countX;
  l.countY = s.countY;
  l.countZ = s.countZ;
  const double n = s.nearPlane, a = s.aspect;
  const double iX = s.intervalX, iY = s.intervalY, iZ = s.intervalZ;
  // This comes to 10·n: a near plane of 6.35 gives E = 63.5 and G = 100.
  const float E = static_cast<float>(50.0 / (5.0 / n));  // the visible half-height is 50 at this distance
  const float G = static_cast<float>(10.0 * E / n);      // the visible height there (100)

  if (s.autosize) {
    // The grid covers 400·Size·a by 400·Size whatever the counts.
    l.width = static_cast<float>(400.0 * s.size * a / s.countX - iX / 2);
    // With Size 0.5, 4 rows and an interval of 10 the height is 200/4 − 5 = 45, the step 50 and
    // the extent 195. With 50 rows it is 4 − 5 = −1, a mirrored picture.
    l.height = static_cast<float>(400.0 * s.size / s.countY - iY / 2);
    l.stepX = static_cast<float>(iX / 2 + l.width);
    l.stepY = static_cast<float>(iY / 2 + l.height);
    // A flat screen has no depth of its own, so its width stands in for it.
    l.stepZ = static_cast<float>(iZ / 2 + l.width);
    l.extentX = static_cast<float>(static_cast<double>(l.stepX) * s.countX - iX / 2);
    l.extentY = static_cast<float>(static_cast<double>(l.stepY) * s.countY - iY / 2);
    l.extentZ = static_cast<float>(static_cast<double>(l.stepZ) * s.countZ - iZ / 2);
  } else {
    // The intervals are distances between centres: smaller ones overlap the screens.
    l.height = static_cast<float>(400.0 * SignedSquare(s.size, 0));
    // A ratio of 0.5 keeps the input's aspect. The width takes the sign of the height, so a
    // negative size mirrors both ways.
    l.width = static_cast<float>(2.0 * s.ratio * a * l.height);
    l.stepX = s.intervalX;
    l.stepY = s.intervalY;
    l.stepZ = s.intervalZ;
    l.extentX = static_cast<float>((s.countX - 1) * iX);
    l.extentY = static_cast<float>((s.countY - 1) * iY);
    l.extentZ = static_cast<float>((s.countZ - 1) * iZ);
  }

  // Position 0.5 centres the grid. With extentY and G both 100, position 1 gives offY = 100, and
  // the grid spans 50 to 150, just above the visible half-height at distance E.
  const float offX = static_cast<float>((s.positionX - 0.5) * (static_cast<double>(l.extentX) + G));
  const float offY = static_cast<float>((s.positionY - 0.5) * (static_cast<double>(l.extentY) + G));
  l.z0 = static_cast<float>((static_cast<double>(l.extentZ) + E) * s.positionZ - E);
  // Autosize extents run between outer edges, so the first centre lies half a screen inside. The
  // other extents already run between centres.
  const double halfW = s.autosize ? l.width / 2.0 : 0.0, halfH = s.autosize ? l.height / 2.0 : 0.0;
  l.x0 = static_cast<float>(static_cast<double>(offX) - l.extentX / 2.0 + halfW);
  l.y0 = static_cast<float>(l.extentY / 2.0 + offY - halfH);

  const double depthSpan = (s.countZ - 1) * static_cast<double>(l.stepZ);
  l.centreX = offX;
  l.centreY = offY;
  l.centreZ = static_cast<float>(l.z0 - depthSpan / 2);
  l.frontDepth = l.z0;
  // Equal depths for a single layer send the vertex shader down its branch without the fade, where
  // it does not divide by their difference.
  l.backDepth = s.countZ == 1 ? l.z0 : static_cast<float>(l.z0 - depthSpan);
  return l;
}

void WriteScreenQuads(const ScreenLayout& l, const float* delays, float writeOffset, const float* offsets,
                      ScreenVertex* vertices) {
  const float hw = l.width / 2, hh = l.height / 2;
  const ScreenVertex corners[4] = {{hw, -hh, 0, 1, 0, 0, 0, 0, 0},
                                   {hw, hh, 0, 1, 1, 0, 0, 0, 0},
                                   {-hw, hh, 0, 0, 1, 0, 0, 0, 0},
                                   {-hw, -hh, 0, 0, 0, 0, 0, 0, 0}};
  // Without displacement every screen reads the same zero triple.
  static const float kNoOffset[3] = {0, 0, 0};
  // A step of 0 keeps the pointer on the zero triple, so the inner loop needs no test for null.
  const float* offset = offsets ? offsets : kNoOffset;
  const int offsetStep = offsets ? 3 : 0;

  // Each centre is formed in double and rounded to float once.
  const double x0 = l.x0, y0 = l.y0, z0 = l.z0, stepX = l.stepX, stepY = l.stepY, stepZ = l.stepZ;
  for (int z = l.countZ - 1; z >= 0; --z) {
    const float cz = static_cast<float>(z0 - z * stepZ);
    for (int x = 0; x < l.countX; ++x) {
      const float cx = static_cast<float>(x0 + x * stepX);
      // Screen (1, 2, 3) starts at 2500 + 3 and adds 2·50, which is entry 2603.
      const float* column = delays + x * kDelayStrideX + z;
      for (int y = 0; y < l.countY; ++y) {
        const float cy = static_cast<float>(y0 - y * stepY);
        // The sum is not wrapped here: 0.75 + 0.5 goes out as 1.25, and the texture's wrap mode
        // deals with it.
        const float r = writeOffset + column[y * kDelayStrideY];
        // The displacement moves the centre, not the corners, so the grid rotation and the depth
        // fade both act on the displaced position.
        const float px = cx + offset[0], py = cy + offset[1], pz = cz + offset[2];
        for (const ScreenVertex& c : corners) *vertices++ = {c.x, c.y, 0, c.s, c.t, px, py, pz, r};
        offset += offsetStep;
      }
    }
  }
}

// Seeding on each call makes the same seed repeat the same pattern, and randomize merely scales
// it. At randomize 0.5 a draw of 0 gives −50 and one of 32767 gives +50.
void FillRandomOffsets(float randomize, int seed, float* offsets, size_t count) {
  SeededGenerator::Seed(static_cast<uint32_t>(seed));
  const double R = randomize;
  for (size_t i = 0; i < count; ++i)
    offsets[i] = static_cast<float>(SeededGenerator::Next() / 32767.0 * R * 200 - R * 100);
}

}  // namespace screenarray
