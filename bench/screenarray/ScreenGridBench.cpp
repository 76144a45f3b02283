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

// Measures how fast the vertices of the largest screen grid can be rewritten, with a memcpy of
// equal size as the reference. Layout, delay table and random offsets are computed once up front,
// so the timed loop covers only the quad write that consumes them. Both benchmarks declare the
// same bytes per iteration, which makes their reported rates comparable.
void WriteLargestGrid(benchmark::State& state) {
  arraygrid::GridSettings s{};
  s.aspect = 16.0f / 9;
  s.nearPlane = NearPlane(0.5f);
  s.countX = s.countY = s.countZ = screenarray::kMaxScreensPerAxis;
  s.size = 0.25f;
  s.ratio = 0.5f;
  s.intervalX = s.intervalY = 5.0f;
  s.autosize = true;
  s.positionX = s.positionY = 0.5f;
  const screenarray::ScreenLayout layout = screenarray::LayOutScreens(s);

  std::vector<float> delays(screenarray::kMaxScreens);
  // The literal 50s repeat the per-axis maximum set on the layout above; the table and the layout
  // have to describe the same grid.
  arraygrid::FillDelayTable(
      {50, 50, 50, 10, 63, false, 128, 1.0f / 256, screenarray::kDelayStrideX, screenarray::kDelayStrideY, 1, 50, true},
      delays.data());
  std::vector<float> offsets(screenarray::kOffsetCount);
  screenarray::FillRandomOffsets(0.5f, 1234, offsets.data(), offsets.size());
  // Four corners per screen: 4 × 125,000 = 500,000 vertices of 36 bytes each.
  std::vector<screenarray::ScreenVertex> vertices(4 * screenarray::kMaxScreens);

  for (auto _ : state) {
    screenarray::WriteScreenQuads(layout, delays.data(), 17.0f / 128, offsets.data(), vertices.data());
    benchmark::DoNotOptimize(vertices.data());
    benchmark::ClobberMemory();
  }
  // Widened to 64 bits before multiplying: 120 iterations of 18,000,000 bytes already exceed a
  // 32-bit int.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(screenarray::kVertexBufferBytes));
}
BENCHMARK(WriteLargestGrid)->Unit(benchmark::kMillisecond);

void MemcpySameBytes(benchmark::State& state) {
  // Both buffers are filled here, so first-touch page faults stay out of the timing.
  std::vector<char> source(screenarray::kVertexBufferBytes, 1), destination(screenarray::kVertexBufferBytes, 0);
  for (auto _ : state) {
    memcpy(destination.data(), source.data(), screenarray::kVertexBufferBytes);
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(screenarray::kVertexBufferBytes));
}
BENCHMARK(MemcpySameBytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
