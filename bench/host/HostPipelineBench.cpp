// The render loop's own cost: decode → upload → effect → read-back → encode
// with the pass-through effect, whose drawing is one textured quad, so what
// is measured is the host's pipeline. Frames per second are the items rate.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "GlContext.h"
#include "FFmpeg.h"
#include "Media.h"
#include "Render.h"
#include "TestPattern.h"

namespace {

const std::string kPassThrough = STARGARDEN_PLUGIN_DIR "/QZPassThrough.so";
constexpr int kFrames = 60;

GlContext& Context() {
  static std::unique_ptr<GlContext> context = std::make_unique<GlContext>();
  return *context;
}

std::string Scratch(const std::string& name) { return "/tmp/stargarden-bench-" + std::to_string(getpid()) + name; }

// A clip of the test pattern at this size, made once.
std::string Clip(int width, int height) {
  std::string path = Scratch("-" + std::to_string(width) + ".mp4");
  if (access(path.c_str(), F_OK) == 0) return path;
  MediaWriter writer(path, width, height, 30, kFrames);
  Image image(width, height);
  for (int k = 0; k < kFrames; ++k) {
    DrawTestPattern(image, k);
    writer.Write(image);
  }
  writer.Finish();
  return path;
}

void RunPipeline(benchmark::State& state, bool fromVideo) {
  av_log_set_level(AV_LOG_QUIET);
  Context().MakeCurrent();
  RenderJob job;
  job.plugins = {kPassThrough};
  job.width = static_cast<int>(state.range(0));
  job.height = job.width * 9 / 16;
  job.frames = kFrames;
  job.progress = false;
  if (fromVideo) job.input = Clip(job.width, job.height);
  job.output = Scratch("-out.mp4");
  for (auto _ : state) benchmark::DoNotOptimize(Render(job).frames);
  state.SetItemsProcessed(state.iterations() * kFrames);
  std::remove(job.output.c_str());
  if (fromVideo) std::remove(job.input.c_str());
}

void BM_PipelineFromPattern(benchmark::State& state) { RunPipeline(state, false); }
void BM_PipelineFromVideo(benchmark::State& state) { RunPipeline(state, true); }

void BM_TestPattern(benchmark::State& state) {
  Image image(static_cast<int>(state.range(0)), static_cast<int>(state.range(0)) * 9 / 16);
  int frame = 0;
  for (auto _ : state) DrawTestPattern(image, frame++);
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

// Wall time: the encoder and llvmpipe run threads of their own.
BENCHMARK(BM_PipelineFromPattern)->Arg(640)->Arg(1280)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PipelineFromVideo)->Arg(640)->Arg(1280)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TestPattern)->Arg(640)->Arg(1280)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
