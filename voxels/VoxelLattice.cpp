/*
 * Computes the point grid and the depth layers by plain arithmetic, keeping no state between
 * calls. Counting and writing points clamp through the same helper, so the number drawn matches
 * the number written. ComputeLayers steps depth and history slot together, from front to back.
 */
#include "VoxelLattice.h"

#include <algorithm>
#include <cmath>

namespace voxels {

namespace {

int PointsPerAxis(int count) { return std::clamp(count, 1, kMaxPointsPerAxis); }

// Where an axis starts and how far apart its points are; one point sits at 0.
struct AxisSpacing {
  float edge, step;
};
// Five points give a step of 0.25, so x runs −0.5, −0.25, 0, 0.25, 0.5; the early return avoids
// dividing by zero.
AxisSpacing Spacing(int count) {
  if (count <= 1) return {0.0f, 0.0f};
  return {0.5f, static_cast<float>(1.0 / (count - 1))};
}

}  // namespace

int LatticePointCount(const LatticeSettings& settings) {
  return PointsPerAxis(settings.countX) * PointsPerAxis(settings.countY);
}

int WriteLattice(const LatticeSettings& settings, LatticePoint* points) {
  const int countX = PointsPerAxis(settings.countX), countY = PointsPerAxis(settings.countY);
  const AxisSpacing alongX = Spacing(countX), alongY = Spacing(countY);
  LatticePoint* out = points;
  float x = -alongX.edge;
  for (int i = 0; i < countX; ++i) {
    float y = alongY.edge;
    for (int j = 0; j < countY; ++j) {
      *out++ = {x, y};
      y -= alongY.step;
    }
    x += alongX.step;
  }
  return countX * countY;
}

int ComputeLayers(const LayerSettings& settings, Layer* layers) {
  const int count = std::clamp(settings.countZ, 1, kMaxLayers);
  const float step = static_cast<float>(1.0 / count);
  int slot = settings.writeIndex;
  float z = 0.5f;
  for (int i = 0; i < count; ++i) {
    float alpha = 1.0f;
    if (settings.fade > 0.0f) {
      // With 10 layers and fade 0.5, layer 1 has argument 1 and alpha 1, and layer 2 has ln 2 ≈
      // 0.693 and alpha about 0.653.
      const float argument = static_cast<float>(10 * i) / static_cast<float>(count);
      alpha = 1.0f - settings.fade * static_cast<float>(std::log(static_cast<double>(argument)));
    }
    layers[i] = {settings.freeze ? slot : settings.writeIndex, z, alpha};
    slot = slot == 0 ? snapshot::kHistorySlots - 1 : slot - 1;
    z -= step;
  }
  return count;
}

}  // namespace voxels
