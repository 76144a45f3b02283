// The per-slot placement records of the voxel array: their values from the
// parameters, to the last float, and which record a layer falls back to.
#include <gtest/gtest.h>

#include <vector>

#include "Projection.h"
#include "SlotSnapshot.h"

namespace {

using namespace snapshot;

TEST(SlotSnapshot, ViewerDistanceIsTwentyNearPlanes) {
  EXPECT_EQ(ViewerDistance(NearPlane(0.5f)), 127.0f);  // near 6.35 at "Fov" 0.5
}

void ExpectRecord(const SlotSnapshot& got, const SlotSnapshot& want, const char* name) {
  SCOPED_TRACE(name);
  EXPECT_EQ(got.scaleX, want.scaleX);
  EXPECT_EQ(got.scaleY, want.scaleY);
  EXPECT_EQ(got.scaleZ, want.scaleZ);
  EXPECT_EQ(got.pointSize, want.pointSize);
  EXPECT_EQ(got.rotateX, want.rotateX);
  EXPECT_EQ(got.rotateY, want.rotateY);
  EXPECT_EQ(got.rotateZ, want.rotateZ);
  EXPECT_EQ(got.translateX, want.translateX);
  EXPECT_EQ(got.translateY, want.translateY);
  EXPECT_EQ(got.translateZ, want.translateZ);
  EXPECT_EQ(got.lightFactor, want.lightFactor);
  EXPECT_EQ(got.noiseAmplitude, want.noiseAmplitude);
  EXPECT_EQ(got.valid, 1);
}

SnapshotSettings Mixed() {
  SnapshotSettings s;
  s.pointSize = 0.3f, s.size = 0.7f, s.length = 0.9f;
  s.countX = 37, s.countY = 500, s.countZ = 100;
  s.positionX = 0.1f, s.positionY = 0.8f, s.positionZ = 0.3f;
  s.rotateX = 0.1f, s.rotateY = 0.95f, s.rotateZ = 0.33f;
  s.light = 0.6f, s.randomize = 0.01f;
  return s;
}

// One point per axis, every switch at its end.
SnapshotSettings Single() {
  SnapshotSettings s;
  s.pointSize = -0.25f, s.size = 1.0f, s.length = 0.0f;
  s.countX = s.countY = s.countZ = 1;
  s.positionX = 0.9f, s.positionY = 0.2f, s.positionZ = 1.0f;
  s.rotateX = 0.0f, s.rotateY = 1.0f, s.rotateZ = 0.25f;
  s.light = -0.5f, s.randomize = 1.0f, s.viewerDistance = 322.2f;
  return s;
}

// Expected values worked out in single precision, left to right. Where noted
// they differ in the last bit from the same formula worked in double.
TEST(SlotSnapshot, ValuesFollowTheParametersInSinglePrecision) {
  struct Case {
    const char* name;
    SnapshotSettings settings;
    SlotSnapshot record;
  };
  const Case cases[] = {
      {"defaults", SnapshotSettings{},
       {0x1.d66668p+6f /* 117.6; double gives 117.59999 */, 0x1.d66668p+6f,
        0x1.bf13bp+6f /* 120/13·12 + 1; double gives 111.769234 */, 4, 0, 0, 0, 0, 0, -127, 1, 0, 1}},
      {"mixed", Mixed(),
       {0x1.46eb4p+7f /* 163.45947; double gives 163.45946 */, 0x1.4f53f8p+7f, 0x1.35e146p+8f,
        0x1.70a3d8p+2f, -144, 162, -0x1.e99998p+5f, -0x1.0589p+6f, 0x1.9264c4p+5f, -0x1.2dc082p+8f,
        0x1.70a3d8p-2f, 0x1.0c6f7ap-20f /* (0.01·0.01)·0.01; double gives 9.9999988e-7 */, 1}},
      {"single", Single(), {0, 0, 1, -4, -180, 180, -90, 0, 0, 1, -0.25f, 1, 1}},
  };
  for (const Case& c : cases) ExpectRecord(ComputeSnapshot(c.settings), c.record, c.name);
}

TEST(SlotSnapshot, UnwrittenSlotsFallBackToTheWriteIndex) {
  SnapshotTable snapshots{};  // as after InitGL: nothing valid
  for (int slot : {0, 64, 127}) EXPECT_EQ(ResolveSlot(snapshots, slot, 2), 2) << slot;

  // Three frames drawn while frozen: slots 0, 1, 2 hold their own records.
  for (int w = 0; w <= 2; ++w) {
    SnapshotSettings s;
    s.rotateZ = 0.25f * w;
    snapshots[w] = ComputeSnapshot(s);
  }
  std::vector<int> resolved;
  for (int slot : {2, 1, 0, 127, 126}) resolved.push_back(ResolveSlot(snapshots, slot, 2));
  EXPECT_EQ(resolved, (std::vector<int>{2, 1, 0, 2, 2}));
  EXPECT_EQ(snapshots[ResolveSlot(snapshots, 1, 2)].rotateZ, -90.0f);  // the placement of its own moment
}

}  // namespace
