// One frame's instance write at the largest grid (40 × 40 × 40 boxes, 24
// vertices each: 24,576,000 bytes), beside a memcpy of the same size as the
// yardstick of what the memory system can move.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "BoxGrid.h"
#include "Projection.h"

namespace {

// Times the CPU write of one frame's box instance data and a plain memcpy of the same byte count,
// so the two throughputs compare directly. The layout, delays and buffers are prepared before each
// timed loop, leaving only the write or copy inside it. Both report bytes per iteration from the
// same constant.
boxarray::BoxLayout LargestGrid() {
  arraygrid::GridSettings s{};
  s.aspect = 16.0f / 9;
  s.nearPlane = static_cast<float>(NearPlane(0.5f));
  s.countX = s.countY = s.countZ = boxarray::kMaxBoxesPerAxis;
  s.size = s.ratio = 0.5f;
  s.intervalX = s.intervalY = s.intervalZ = 12.0f;
  // LayOutBoxes subtracts 0.5 from these, so both offsets are zero and the grid is centred on the
  // view axis.
  s.positionX = s.positionY = 0.5f;
  s.positionZ = 0.0f;
  return boxarray::LayOutBoxes(s);
}

void InstanceWrite(benchmark::State& state) {
  const boxarray::BoxLayout layout = LargestGrid();
  std::vector<float> delays(boxarray::kMaxBoxes, 0.5f);
  std::vector<boxarray::InstanceVertex> vertices(boxarray::kBoxVertices * boxarray::kMaxBoxes);
  for (auto _ : state) {
    // Each vertex's fourth float becomes 0.5 + 0.25 = 0.75.
    boxarray::WriteBoxInstances(layout, boxarray::kBoxVertices, delays.data(), 0.25f, vertices.data());
    // Together with the clobber, this keeps the compiler from dropping writes nobody reads.
    benchmark::DoNotOptimize(vertices.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * boxarray::kInstanceBytes);
}
BENCHMARK(InstanceWrite)->Unit(benchmark::kMillisecond);

void MemcpySameSize(benchmark::State& state) {
  std::vector<char> source(boxarray::kInstanceBytes, 1), destination(boxarray::kInstanceBytes);
  for (auto _ : state) {
    memcpy(destination.data(), source.data(), boxarray::kInstanceBytes);
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * boxarray::kInstanceBytes);
}
BENCHMARK(MemcpySameSize)->Unit(benchmark::kMillisecond);

}  // namespace
