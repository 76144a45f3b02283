// The voxel array's CPU work at its largest: the 500 × 500 lattice (2,000,000
// bytes, written when a count changes) and the 196,608 noise bytes (written
// when the seed changes), each beside a plain copy of as many bytes for scale.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "RandomTexture.h"
#include "VoxelLattice.h"

namespace {

using namespace voxels;
using namespace noise;
using namespace snapshot;

void BM_WriteLattice500x500(benchmark::State& state) {
  std::vector<LatticePoint> points(kMaxLatticePoints);
  for (auto _ : state) {
    WriteLattice({kMaxPointsPerAxis, kMaxPointsPerAxis}, points.data());
    benchmark::DoNotOptimize(points.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kLatticeBufferBytes);
}
BENCHMARK(BM_WriteLattice500x500);

void BM_FillRandomTexture(benchmark::State& state) {
  std::vector<uint8_t> bytes(kRandomTextureBytes);
  uint32_t seed = 0;
  for (auto _ : state) {
    FillRandomTextureBytes(seed++ & 0x7FFF, bytes.data());
    benchmark::DoNotOptimize(bytes.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kRandomTextureBytes);
}
BENCHMARK(BM_FillRandomTexture);

// A memcpy of state.range(0) bytes.
void BM_MemcpySameBytes(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0));
  std::vector<char> source(size, 1), destination(size);
  for (auto _ : state) {
    memcpy(destination.data(), source.data(), size);
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}
BENCHMARK(BM_MemcpySameBytes)->Arg(kLatticeBufferBytes)->Arg(kRandomTextureBytes);

}  // namespace

BENCHMARK_MAIN();
