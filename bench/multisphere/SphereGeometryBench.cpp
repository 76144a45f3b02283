// The multi-sphere's geometry writes at their largest counts (400 vertices per
// ring, 199 rings), each beside a plain copy of as many bytes for scale. They run
// only when a count, the input size, the draw mode or the seed changes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "SphereGeometry.h"

namespace {

using namespace multisphere;

constexpr int kCountX = kMaxCountX, kCountY = kMaxCountY;

void SetBytes(benchmark::State& state, size_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_SphereVertices(benchmark::State& state) {
  SphereSettings settings;
  settings.countX = kCountX, settings.countY = kCountY;
  std::vector<SphereVertex> vertices(kVertexCapacity);
  for (auto _ : state) {
    WriteSphereVertices(settings, vertices.data());
    benchmark::DoNotOptimize(vertices.data());
    benchmark::ClobberMemory();
  }
  SetBytes(state, VertexCount(kCountX, kCountY) * sizeof(SphereVertex));
}
BENCHMARK(BM_SphereVertices);

// One index list per draw mode: rings, random lines, great circles, quads.
void BM_Indices(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  std::vector<uint32_t> indices(kQuadIndexCapacity);
  int written = 0;
  for (auto _ : state) {
    written = WriteIndices(mode, kCountX, kCountY, 1234, indices.data());
    benchmark::DoNotOptimize(indices.data());
    benchmark::ClobberMemory();
  }
  SetBytes(state, written * sizeof(uint32_t));
}
BENCHMARK(BM_Indices)->ArgName("mode")->Arg(kRings)->Arg(kRandomLines)->Arg(kGreatCircles)->Arg(kOutlinedQuads);

// Copies of the bytes each write above produces: vertices, ring (and random)
// list, meridian list, quad list.
void BM_MemcpySameBytes(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0));
  std::vector<char> source(bytes, 1), destination(bytes);
  for (auto _ : state) {
    memcpy(destination.data(), source.data(), bytes);
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
  SetBytes(state, bytes);
}
BENCHMARK(BM_MemcpySameBytes)
    ->ArgName("bytes")
    ->Arg(VertexCount(kCountX, kCountY) * sizeof(SphereVertex))
    ->Arg(RingIndexCount(kCountX, kCountY) * sizeof(uint32_t))
    ->Arg(MeridianIndexCount(kCountX, kCountY) * sizeof(uint32_t))
    ->Arg(QuadIndexCount(kCountX, kCountY) * sizeof(uint32_t));

}  // namespace

BENCHMARK_MAIN();
