// FountainSimulation.h — the fountain's screens as particles in plain memory.
//
// The ring keeps 5000 slots; every frame whole screens are launched from the
// emitter at the "Density" rate, the "Count" most recent ones (the window) are
// pulled by gravity and moved, and the window is written into the client copy of
// the vertex buffer, newest screen first. Nothing here calls GL: the render pass
// uploads the bytes MoveScreens reports; tests and the benchmark read them.
//
//   fountain::Emitter emitter;                                  // by value, for the life of the instance
//   auto ring = std::make_unique<fountain::ScreenRing>();       // InitGL (1.56 MB, once)
//   emitter.jetDirection = fountain::ComputeJetDirection(settings.rotateV, settings.rotateH);
//   fountain::ResetScreens(*ring, history.height, history.halfSlice);
//   emitter.emitIndex = 0;
//   ...each frame, after the capture:
//   const fountain::HistorySlice slice = {history.writeIndex, history.depth, history.halfSlice};
//   emitter.jetDirection = fountain::ComputeJetDirection(settings.rotateV, settings.rotateH);
//   fountain::AccumulateEmission(settings, slice, emitter, *ring);
//   fountain::ApplyGravity(settings, emitter, *ring);
//   size_t bytes = fountain::MoveScreens(settings.count, emitter, *ring);
//   glBufferData(GL_ARRAY_BUFFER, bytes, ring->vertices, GL_STATIC_DRAW);
//
// Contract: the window is the slots emitIndex − 1, emitIndex − 2, … (mod 5000);
// quad i of `vertices` is the i-th newest screen. Only the window is touched per
// frame, and of its vertices only the screen position and r; corners and texture
// coordinates are written by ResetScreens alone. Values are formed in double
// precision from the float parameters and stored as float at each step.
#pragma once

#include <cstddef>

namespace fountain {

constexpr int kRingSlots = 5000;
constexpr int kVerticesPerScreen = 4;

struct Vec3 {
  float x, y, z;
};

// One vertex of the buffer the render pass draws: the quad corner (vertex
// array), its texture coordinate, the screen's position (sent as the colour) and
// the history coordinate r ("frameAttr").
struct ScreenVertex {
  float x, y, z;
  float s, t;
  float px, py, pz;
  float r;
};
static_assert(sizeof(ScreenVertex) == 36, "the vertex buffer stride is 36 bytes");
constexpr size_t kScreenBytes = kVerticesPerScreen * sizeof(ScreenVertex);  // 144
constexpr size_t kVertexBytes = kScreenBytes * kRingSlots;                  // 720,000

// Where a slot waits before its first launch: far below and behind the view.
constexpr Vec3 kParkedPosition = {-3000.0f, -3000.0f, -20000.0f};
// The screen position of a quad before its first move, out of sight.
constexpr float kUnmovedQuadPosition = 30000.0f;

// The parameter values the simulation reads, as the host sent them (0..1).
struct FountainSettings {
  float density = 0.5f;     // 9·D·|D| screens per frame
  float speed = 0.5f;       // 9·S·|S| units per frame along the jet
  float dispersion = 0.5f;  // spread 16·P·|P|·speed, a cube around the jet velocity
  float gravity = 0.5f;     // (4G − 2)·|4G − 2|/6 added to velocity.y per frame
  float fontanX = 0.5f, fontanY = 0.5f, fontanZ = 0.5f;  // emitter at (v − 0.5)·200
  float rotateV = 0.5f;     // tilt of the jet from straight up
  float rotateH = 0.5f;     // heading of the jet about the vertical axis
  int count = 1000;         // the window, 1..kRingSlots
};

// The frame history as emission sees it: new screens show slice writeIndex.
struct HistorySlice {
  int writeIndex = 0;
  int depth = 1;
  float halfSlice = 0.5f;  // 1/(2·depth)
};

// The small state that outlives the ring: the effect keeps it for the life of
// the instance (the accumulator carries over a DeInitGL/InitGL cycle).
struct Emitter {
  int emitIndex = 0;             // the slot the next screen takes
  float emitAccumulator = 0.0f;  // the part of a screen still due, 0..1 between frames
  Vec3 jetDirection = {0.0f, 1.0f, 0.0f};
};

// The 5000-slot ring and the client copy of the vertex buffer. Large: allocate
// it once on the heap.
struct ScreenRing {
  Vec3 positions[kRingSlots];
  Vec3 velocities[kRingSlots];
  float frames[kRingSlots];  // r of the slice each screen shows
  ScreenVertex vertices[kRingSlots * kVerticesPerScreen];
};

// Parks every slot at kParkedPosition at rest with r = parkedR (the centre of
// slice 0), and writes every quad's corners, texture coordinates inset by 2/H
// (H = historyHeight) and kUnmovedQuadPosition as its screen position.
void ResetScreens(ScreenRing& ring, int historyHeight, float parkedR);

// (0, 1, 0) tilted by (rotateV − 0.5)·2π towards +X, then turned by
// (rotateH − 0.5)·2π about the vertical axis.
Vec3 ComputeJetDirection(float rotateV, float rotateH);

// Adds this frame's share of screens and launches the whole ones due; returns
// how many it launched.
int AccumulateEmission(const FountainSettings& settings, const HistorySlice& slice, Emitter& emitter,
                       ScreenRing& ring);

// Launches n screens from the emitter along emitter.jetDirection with a random
// spread (three SeededGenerator draws each, x then y then z), each showing the
// current slice, into the slots from emitIndex on.
void EmitScreens(int n, const FountainSettings& settings, const HistorySlice& slice, Emitter& emitter,
                 ScreenRing& ring);

// Adds this frame's gravity to the vertical velocity of the window.
void ApplyGravity(const FountainSettings& settings, const Emitter& emitter, ScreenRing& ring);

// Moves the window by its velocities and writes each screen's position and r
// into its quad, newest first. Returns the bytes to upload: count·144 (count
// held within 1..kRingSlots).
size_t MoveScreens(int count, const Emitter& emitter, ScreenRing& ring);

// One frame of the simulation in the render pass's order: jet direction,
// emission, gravity, move. Returns MoveScreens' byte count.
size_t StepScreens(const FountainSettings& settings, const HistorySlice& slice, Emitter& emitter, ScreenRing& ring);

}  // namespace fountain
