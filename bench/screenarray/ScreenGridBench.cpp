// One frame's vertex write of the largest screen grid (50 × 50 × 50 screens,
// displacement on: 500,000 vertices, 18,000,000 bytes), beside a memcpy of the
// same number of bytes as the bound a streaming write can reach.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "DelayPatterns.h"
#include "Projection.h"
#include "ScreenGrid.h"

namespace {

void WriteLargestGrid(benchmark::State& state) {
  ScreenGridSettings s{};
  s.aspect = 16.0f / 9;
  s.nearPlane = NearPlane(0.5f);
  s.countX = s.countY = s.countZ = kMaxScreensPerAxis;
  s.size = 0.25f;
  s.ratio = 0.5f;
  s.intervalX = s.intervalY = 5.0f;
  s.autosize = true;
  s.positionX = s.positionY = 0.5f;
  const ScreenLayout layout = LayOutScreens(s);

  std::vector<float> delays(kMaxScreens);
  FillDelayTable({50, 50, 50, 10, 63, false, 128, 1.0f / 256, kDelayStrideX, kDelayStrideY, 1, 50, true},
                 delays.data());
  std::vector<float> offsets(kOffsetCount);
  FillRandomOffsets(0.5f, 1234, offsets.data(), offsets.size());
  std::vector<ScreenVertex> vertices(4 * kMaxScreens);

  for (auto _ : state) {
    WriteScreenQuads(layout, delays.data(), 17.0f / 128, offsets.data(), vertices.data());
    benchmark::DoNotOptimize(vertices.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kVertexBufferBytes));
}
BENCHMARK(WriteLargestGrid)->Unit(benchmark::kMillisecond);

void MemcpySameBytes(benchmark::State& state) {
  std::vector<char> source(kVertexBufferBytes, 1), destination(kVertexBufferBytes, 0);
  for (auto _ : state) {
    memcpy(destination.data(), source.data(), kVertexBufferBytes);
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kVertexBufferBytes));
}
BENCHMARK(MemcpySameBytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
