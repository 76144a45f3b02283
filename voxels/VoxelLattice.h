// VoxelLattice.h — the voxel array's flat grid of points and the depth layers
// it is drawn in, computed into plain memory with no GL: the render pass writes
// the grid into the mapped lattice buffer, tests and benchmarks into a vector.
//
//   voxels::WriteLattice({countX, countY}, mapped);       // when a count changed
//   voxels::Layer layers[voxels::kMaxLayers];
//   const int n = voxels::ComputeLayers({countZ, writeIndex, freeze, fade}, layers);  // each frame
//   for (int i = 0; i < n; ++i) { ApplySnapshot(layers[i].slot);          // see SlotSnapshot.h
//     zCoord = layers[i].z; alpha = layers[i].alpha;
//     glDrawArrays(GL_POINTS, 0, voxels::LatticePointCount({countX, countY})); }
//
// Grid: vertex k = i·countY + j for column i and row j (column-major); x runs
// from −0.5 (left) to 0.5, y from +0.5 (top) to −0.5, a single point per axis
// sits at 0. The steps 1/(count − 1) are formed in double and used as floats,
// and x and y are single-precision running sums, so the far edge is 0.5 only to
// within their rounding. Layer 0 is the front one.
#pragma once

#include <cstddef>

#include "SlotSnapshot.h"

namespace voxels {

constexpr int kMaxPointsPerAxis = 500;
constexpr int kMaxLatticePoints = kMaxPointsPerAxis * kMaxPointsPerAxis;  // 250,000

struct LatticePoint {
  float x, y;
};
static_assert(sizeof(LatticePoint) == 8, "a lattice vertex is two floats, no padding");
constexpr size_t kLatticeBufferBytes = sizeof(LatticePoint) * kMaxLatticePoints;  // 2,000,000

struct LatticeSettings {
  int countX = 50;  // columns, "Count by X"
  int countY = 50;  // rows, "Count by Y"
};

// countX·countY with each count held to 1..kMaxPointsPerAxis, the counts that
// WriteLattice writes, so the buffer is never overrun.
int LatticePointCount(const LatticeSettings& settings);

// Writes LatticePointCount(settings) points and returns that number.
int WriteLattice(const LatticeSettings& settings, LatticePoint* points);

constexpr int kMaxLayers = snapshot::kHistorySlots;

struct LayerSettings {
  int countZ = 13;     // layers, "Count by Z"
  int writeIndex = 0;  // the history slot holding this frame's input
  bool freeze = false;
  float fade = 0.0f;   // "Fade"
};

// One layer: the history slot it asks for (to be resolved through ResolveSlot),
// its lattice depth and its alpha.
struct Layer {
  int slot;
  float z;
  float alpha;
};

// Writes countZ layers (held to 1..kMaxLayers) and returns that number.
// slot: with freeze on, writeIndex, then one less per layer, wrapping from 0 to
// kHistorySlots − 1 (the frame captured i frames ago); with freeze off,
// writeIndex for every layer.
// z: 0.5, then less by float(1/countZ) per layer, subtracted in single precision.
// alpha: 1 − fade·ln(10·i/countZ) with the argument and the logarithm rounded to
// single precision when fade is above 0 (+∞ for layer 0), else 1.
int ComputeLayers(const LayerSettings& settings, Layer* layers);

}  // namespace voxels
