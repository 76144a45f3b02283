// One frame's CPU work of the fountain at its largest: 5000 screens in the
// window and 9 launched a frame (emission, gravity, the move and the 720,000
// bytes of vertex data), beside a plain copy of as many bytes for scale.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "FountainSimulation.h"

namespace {

using namespace fountain;

void BM_FountainFrame(benchmark::State& state) {
  FountainSettings settings;
  settings.count = kRingSlots;
  settings.density = 1.0f;
  settings.gravity = 0.3f;
  settings.rotateV = 0.6f;
  const HistorySlice slice = {17, 128, 0.00390625f};
  Emitter emitter;
  auto ring = std::make_unique<ScreenRing>();
  ResetScreens(*ring, 256, slice.halfSlice);
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = StepScreens(settings, slice, emitter, *ring);
    benchmark::DoNotOptimize(ring->vertices);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_FountainFrame);

void BM_MemcpySameBytes(benchmark::State& state) {
  std::vector<char> source(kVertexBytes, 1), destination(kVertexBytes);
  for (auto _ : state) {
    memcpy(destination.data(), source.data(), kVertexBytes);
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kVertexBytes));
}
BENCHMARK(BM_MemcpySameBytes);

}  // namespace

BENCHMARK_MAIN();
