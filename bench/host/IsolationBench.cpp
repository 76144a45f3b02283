// What isolating a plugin in a child process costs, at 1280×720:
//   BM_Restart          a lost plugin's new child up to its first frame drawn
//   BM_SoleLink         one frame through a chain of one effect, in process
//                       (upload, draw, read-back) or isolated (the picture
//                       through shared memory, no OpenGL in this process)
//   BM_MiddleLink       one frame through pass-through, EFFECT, pass-through
//                       with the middle one in process or isolated (its input
//                       read back and its picture uploaded in this process)
// The second argument picks the effect: 0 the pass-through, 1 the tunnel.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/GlContext.h"
#include "render/Chain.h"
#include "render/TestPattern.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;
const std::string kPassThrough = STARGARDEN_TEST_PLUGIN_DIR "/QZPassThrough.so";
const std::string kEffects[] = {kPassThrough, STARGARDEN_PLUGIN_DIR "/QZTunnel.so"};

GlContext& Context() {
  static std::unique_ptr<GlContext> context = std::make_unique<GlContext>();
  return *context;
}

std::unique_ptr<EffectChain> Chain(const std::vector<std::string>& plugins, int isolatedLink) {
  Context().MakeCurrent();
  auto chain = std::make_unique<EffectChain>(plugins, std::vector<Setting>{});
  if (isolatedLink >= 0) chain->Isolate(isolatedLink, Isolation{60, STARGARDEN_COMMAND});
  chain->Start(kWidth, kHeight, false, {30, 120});
  return chain;
}

// Frames through the chain as render draws them, the picture read back.
void DrawFrames(benchmark::State& state, EffectChain& chain) {
  Image picture(kWidth, kHeight), out(kWidth, kHeight);
  InputTexture input(kWidth, kHeight, false);
  int k = 0;
  for (auto _ : state) {
    state.PauseTiming();  // the decoder's work, on another thread in a render
    DrawTestPattern(picture, k);
    state.ResumeTiming();
    if (chain.DrawsShared()) {
      const uint8_t* drawn = chain.DrawShared(picture.rgba.data(), k, 1 << 30);
      std::copy(drawn, drawn + out.rgba.size(), out.rgba.data());
    } else {
      input.Upload(picture.rgba.data());
      chain.Draw(input.Struct(), nullptr, k, 1 << 30).Read(out.rgba.data());
    }
    ++k;
  }
}

void BM_Restart(benchmark::State& state) {
  auto chain = Chain({kEffects[state.range(0)]}, 0);
  Image picture(kWidth, kHeight);
  for (auto _ : state) {
    chain->Restart(0);
    benchmark::DoNotOptimize(chain->DrawShared(picture.rgba.data(), 0, 1));
  }
}

void BM_SoleLink(benchmark::State& state) {
  auto chain = Chain({kEffects[state.range(1)]}, state.range(0) ? 0 : -1);
  DrawFrames(state, *chain);
}

void BM_MiddleLink(benchmark::State& state) {
  auto chain = Chain({kPassThrough, kEffects[state.range(1)], kPassThrough}, state.range(0) ? 1 : -1);
  DrawFrames(state, *chain);
}

}  // namespace

BENCHMARK(BM_Restart)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SoleLink)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"isolated", "effect"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_MiddleLink)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"isolated", "effect"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_MAIN();
