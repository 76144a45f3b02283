#include "SlotSnapshot.h"

#include "Projection.h"

namespace snapshot {

float ViewerDistance(double nearPlane) { return static_cast<float>(100.0 / (5.0 / nearPlane)); }

float RotationDegrees(float v) { return (v - 0.5f) * 360.0f; }

// The square of a float is exact in double, so the double SignedSquare rounds
// once, just as a single-precision product would.
float PointSizePixels(float p) { return static_cast<float>(4.0 * SignedSquare(4.0f * p, 0.0)); }

float LightFactor(float light) { return static_cast<float>(SignedSquare(light, 0.0)); }

float NoiseAmplitude(float randomize) { return randomize * randomize * randomize; }

float DepthTranslation(float positionZ, float extent, float viewerDistance) {
  return (positionZ - 0.5f) * (extent + viewerDistance) * 2.0f - viewerDistance;
}

namespace {

// size·240/count·(count − 1): 240·size less one point's share, so a single
// point has no extent at all.
float LatticeScale(float size, int count) {
  return size * 240.0f / static_cast<float>(count) * static_cast<float>(count - 1);
}

}  // namespace

SlotSnapshot ComputeSnapshot(const SnapshotSettings& s) {
  SlotSnapshot r;
  r.scaleX = LatticeScale(s.size, s.countX);
  r.scaleY = LatticeScale(s.size, s.countY);
  // 120 units deep at "Length" 0.5; the + 1 keeps a single layer's scale
  // from being 0.
  const float depthSpan = (s.length - 0.5f) * 480.0f + 120.0f;
  r.scaleZ = depthSpan / static_cast<float>(s.countZ) * static_cast<float>(s.countZ - 1) + 1.0f;
  r.pointSize = PointSizePixels(s.pointSize);
  r.rotateX = RotationDegrees(s.rotateX);
  r.rotateY = RotationDegrees(s.rotateY);
  r.rotateZ = RotationDegrees(s.rotateZ);
  r.translateX = (s.positionX - 0.5f) * r.scaleX;
  r.translateY = (s.positionY - 0.5f) * r.scaleY;
  r.translateZ = DepthTranslation(s.positionZ, r.scaleZ, s.viewerDistance);
  r.lightFactor = LightFactor(s.light);
  r.noiseAmplitude = NoiseAmplitude(s.randomize);
  r.valid = 1;
  return r;
}

int ResolveSlot(const SnapshotTable& snapshots, int slot, int writeIndex) {
  return snapshots[slot].valid ? slot : writeIndex;
}

}  // namespace snapshot
