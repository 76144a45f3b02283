// One frame's instance write at the largest grid (40 × 40 × 40 boxes, 24
// vertices each: 24,576,000 bytes), beside a memcpy of the same size as the
// yardstick of what the memory system can move.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "BoxGrid.h"
#include "Projection.h"

namespace {

BoxLayout LargestGrid() {
  BoxGridSettings s;
  s.aspect = 16.0f / 9;
  s.nearPlane = static_cast<float>(NearPlane(0.5f));
  s.countX = s.countY = s.countZ = kMaxBoxesPerAxis;
  s.size = s.ratio = 0.5f;
  s.intervalX = s.intervalY = s.intervalZ = 12.0f;
  s.positionX = s.positionY = 0.5f;
  s.positionZ = 0.0f;
  return LayOutBoxes(s);
}

void InstanceWrite(benchmark::State& state) {
  const BoxLayout layout = LargestGrid();
  std::vector<float> delays(kMaxBoxes, 0.5f);
  std::vector<InstanceVertex> vertices(kBoxVertices * kMaxBoxes);
  for (auto _ : state) {
    WriteBoxInstances(layout, kBoxVertices, delays.data(), 0.25f, vertices.data());
    benchmark::DoNotOptimize(vertices.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kInstanceBytes);
}
BENCHMARK(InstanceWrite)->Unit(benchmark::kMillisecond);

void MemcpySameSize(benchmark::State& state) {
  std::vector<char> source(kInstanceBytes, 1), destination(kInstanceBytes);
  for (auto _ : state) {
    memcpy(destination.data(), source.data(), kInstanceBytes);
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kInstanceBytes);
}
BENCHMARK(MemcpySameSize)->Unit(benchmark::kMillisecond);

}  // namespace
