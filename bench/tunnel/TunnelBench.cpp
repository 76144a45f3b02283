// One frame's CPU work of the tunnel at its largest counts (100 rings of 30
// quads in a random delay mode): the delay table and the 288,000-byte vertex
// buffer, beside a plain copy of as many bytes for scale.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "TunnelGeometry.h"

namespace {

using namespace tunnel;

// 100 rings of 30 quads with the image laid mirrored across several quads.
RingSettings LargestRings() {
  RingSettings s;
  s.ringCount = kMaxRings;
  s.segmentCount = kMaxSegments;
  s.imageSpan = 0.3f;
  s.mirrorMode = true;
  s.writeIndex = 17;
  return s;
}

// A whole frame: new random delays (RANDALL draws one per quad) and the rings.
void BM_TunnelFrame(benchmark::State& state) {
  DelaySettings delaySettings;
  delaySettings.mode = kRandAll;
  delaySettings.ringCount = kMaxRings;
  delaySettings.segmentCount = kMaxSegments;
  const RingSettings ringSettings = LargestRings();
  std::vector<float> delays(kDelayTableSize);
  std::vector<float> vertices(kVertexBufferBytes / sizeof(float));
  for (auto _ : state) {
    ComputeDelays(delaySettings, delays.data());
    BuildRings(ringSettings, delays.data(), vertices.data());
    benchmark::DoNotOptimize(vertices.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kVertexBufferBytes);
}
BENCHMARK(BM_TunnelFrame);

// The usual frame: the delay table is unchanged, only the rings are rewritten.
void BM_BuildRingsOnly(benchmark::State& state) {
  const RingSettings ringSettings = LargestRings();
  std::vector<float> delays(kDelayTableSize, 0.00390625f);
  std::vector<float> vertices(kVertexBufferBytes / sizeof(float));
  for (auto _ : state) {
    BuildRings(ringSettings, delays.data(), vertices.data());
    benchmark::DoNotOptimize(vertices.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kVertexBufferBytes);
}
BENCHMARK(BM_BuildRingsOnly);

void BM_MemcpySameBytes(benchmark::State& state) {
  std::vector<char> source(kVertexBufferBytes, 1), destination(kVertexBufferBytes);
  for (auto _ : state) {
    memcpy(destination.data(), source.data(), kVertexBufferBytes);
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kVertexBufferBytes);
}
BENCHMARK(BM_MemcpySameBytes);

}  // namespace

BENCHMARK_MAIN();
