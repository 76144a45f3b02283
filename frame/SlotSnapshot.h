// SlotSnapshot.h — the placement a voxel-array frame is drawn with, kept per
// history slot so that a frozen layer keeps the transform, point size, light
// and noise of the moment its frame was captured. The multi-sphere keeps one
// record for its current frame and shapes it with the same helpers.
//
//   snapshot::SnapshotTable snapshots{};                            // InitGL: every record invalid
//   snapshots[writeIndex] = snapshot::ComputeSnapshot(settings);    // each frame, before drawing
//   for each layer (VoxelLattice.h):
//     const int slot = snapshot::ResolveSlot(snapshots, layer.slot, writeIndex);
//     const snapshot::SlotSnapshot& r = snapshots[slot];
//     glPointSize(r.pointSize);  // uniforms: randomize = r.noiseAmplitude, light = r.lightFactor,
//                                //           frame = history.SliceCoordinate(slot)
//     GlMatrix modelview(GL_MODELVIEW); snapshot::LoadPlacement(modelview, r);
//     // glLoadIdentity, glTranslatef(translate), glRotatef(rotate X, Y, Z), glScalef(scale)
//
// Contract: every value is computed in single precision, left to right as the
// comments below write it; counts are those of the parameters (1..500 for X and
// Y, 1..128 for Z). Nothing here allocates or calls GL.
#pragma once

#include <array>
#include <cstdint>

namespace snapshot {

constexpr int kHistorySlots = 128;  // slices of the voxel array's frame history

// Thirteen 32-bit fields in this order; valid is 0 until the slot's first frame is drawn.
struct SlotSnapshot {
  float scaleX = 0, scaleY = 0, scaleZ = 0;
  float pointSize = 0;                          // pixels
  float rotateX = 0, rotateY = 0, rotateZ = 0;  // degrees
  float translateX = 0, translateY = 0, translateZ = 0;
  float lightFactor = 0;
  float noiseAmplitude = 0;
  int32_t valid = 0;
};
static_assert(sizeof(SlotSnapshot) == 13 * 4, "a record is thirteen 32-bit fields");

using SnapshotTable = std::array<SlotSnapshot, kHistorySlots>;

// The parameter values a record is made from, with the instance's defaults.
struct SnapshotSettings {
  float pointSize = 0.25f;  // "Point Size"
  float size = 0.5f;        // "Size": extent in X and Y
  float length = 0.5f;      // "Length": extent in Z
  int countX = 50, countY = 50, countZ = 13;
  float positionX = 0.5f, positionY = 0.5f, positionZ = 0.5f;
  float rotateX = 0.5f, rotateY = 0.5f, rotateZ = 0.5f;
  float light = 1.0f;
  float randomize = 0.0f;
  float viewerDistance = 127.0f;  // ViewerDistance of the frame's near plane
};

// D = 100/(5/near) in double, stored as a float: where the lattice centre sits
// at "Position by Z" 0.5 (127 for the near plane 6.35 of "Fov" 0.5).
float ViewerDistance(double nearPlane);
// (v − 0.5)·360 degrees: 0.5 is no turn.
float RotationDegrees(float v);
// 4·SignedSquare(4·p, 0), that is 64·p·|p| pixels (4 at the default 0.25).
float PointSizePixels(float p);
// SignedSquare(light, 0): light·|light|.
float LightFactor(float light);
// randomize³, so small values give very little noise.
float NoiseAmplitude(float randomize);
// (position − 0.5)·(extent + D)·2 − D: 0.5 puts the centre at −D, 0 and 1 move
// it by the extent plus D towards and away from the viewer.
float DepthTranslation(float positionZ, float extent, float viewerDistance);

// scale X = size·240/countX·(countX − 1) (likewise Y);
// scale Z = ((length − 0.5)·480 + 120)/countZ·(countZ − 1) + 1;
// translation X = (positionX − 0.5)·scale X (likewise Y);
// translation Z = DepthTranslation(positionZ, scale Z, D); valid = 1.
SlotSnapshot ComputeSnapshot(const SnapshotSettings& settings);

// The slot whose frame and record a layer asks for: slot itself once its record
// has been written, else writeIndex (whose record the frame has just written).
int ResolveSlot(const SnapshotTable& snapshots, int slot, int writeIndex);

// The record's modelview as matrix calls on M, GlMatrix for the fixed-function
// stack or Matrix4 for a uniform: translate, turn about X, Y, then Z (plus
// extraTurnZ degrees, added in single precision), scale.
template <class M>
void LoadPlacement(M& m, const SlotSnapshot& r, float extraTurnZ = 0.0f) {
  m.LoadIdentity();
  m.Translate(r.translateX, r.translateY, r.translateZ);
  m.Rotate(r.rotateX, 1, 0, 0);
  m.Rotate(r.rotateY, 0, 1, 0);
  m.Rotate(r.rotateZ + extraTurnZ, 0, 0, 1);
  m.Scale(r.scaleX, r.scaleY, r.scaleZ);
}

}  // namespace snapshot
