// The render loop's own cost: decode → upload → effect → read-back → encode
// with the pass-through effect, whose drawing is one textured quad, so what
// is measured is the host's pipeline. Frames per second are the items rate.
// BM_AgainstFfmpeg renders a clip and has ffmpeg transcode the same clip with
// the same x264 settings, in turn, and reports the ratios of wall and CPU time;
// host_cpu_vs_ffmpeg is the CPU of the same render through QZDrawNothing, the
// host's own work without any drawing of an effect's.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "core/GlContext.h"
#include "media/Media.h"
#include "media/internal/ColourConversion.h"
#include "media/internal/FFmpeg.h"
#include "render/Render.h"
#include "render/TestPattern.h"

namespace {

const std::string kPassThrough = STARGARDEN_TEST_PLUGIN_DIR "/QZPassThrough.so";
const std::string kDrawNothing = STARGARDEN_TEST_PLUGIN_DIR "/QZDrawNothing.so";
constexpr int kFrames = 300;  // 10 s clips at 30 fps

GlContext& Context() {
  static std::unique_ptr<GlContext> context = std::make_unique<GlContext>();
  return *context;
}

std::string Scratch(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("stargarden-bench-" + std::to_string(getpid()) + name)).string();
}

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

// Wall and CPU seconds of one run.
struct Cost {
  double wall = 0, cpu = 0;
};

double Seconds(const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; }

// The first "ffmpeg" on PATH, or empty.
std::string FindFfmpeg() {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');)
    if (!folder.empty() && access((folder + "/ffmpeg").c_str(), X_OK) == 0) return folder + "/ffmpeg";
  return "";
}

Cost Transcode(const std::string& ffmpeg, const std::string& clip, const std::string& output) {
  auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child == 0) {
    execl(ffmpeg.c_str(), "ffmpeg", "-v", "error", "-nostdin", "-y", "-i", clip.c_str(), "-c:v", "libx264", "-preset",
          "veryfast", "-crf", "18", "-pix_fmt", "yuv420p", output.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("ffmpeg failed on " + clip);
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
          Seconds(usage.ru_utime) + Seconds(usage.ru_stime)};
}

Cost RenderCost(const RenderJob& job, double& overlap) {
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  auto start = std::chrono::steady_clock::now();
  RenderResult result = Render(job);
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  getrusage(RUSAGE_SELF, &after);
  overlap = result.total / std::max({result.decode, result.upload + result.effect + result.readBack, result.encode});
  return {wall, Seconds(after.ru_utime) - Seconds(before.ru_utime) + Seconds(after.ru_stime) -
                    Seconds(before.ru_stime)};
}

void BM_AgainstFfmpeg(benchmark::State& state) {
  const std::string ffmpeg = FindFfmpeg();
  if (ffmpeg.empty()) {
    state.SkipWithError("ffmpeg is not installed: no comparison (apt-get install ffmpeg)");
    return;
  }
  av_log_set_level(AV_LOG_QUIET);
  Context().MakeCurrent();
  RenderJob job;
  job.plugins = {kPassThrough};
  job.progress = false;
  job.input = Clip(static_cast<int>(state.range(0)), static_cast<int>(state.range(0)) * 9 / 16);
  job.output = Scratch("-out.mp4");
  RenderJob hostAlone = job;
  hostAlone.plugins = {kDrawNothing};
  Cost ours, host, theirs;
  double overlap = 0, ignored = 0;
  for (auto _ : state) {
    Cost render = RenderCost(job, overlap), transcode = Transcode(ffmpeg, job.input, Scratch("-ffmpeg.mp4")),
         own = RenderCost(hostAlone, ignored);
    ours.wall += render.wall;
    ours.cpu += render.cpu;
    host.cpu += own.cpu;
    theirs.wall += transcode.wall;
    theirs.cpu += transcode.cpu;
  }
  state.counters["wall_vs_ffmpeg"] = ours.wall / theirs.wall;
  state.counters["cpu_vs_ffmpeg"] = ours.cpu / theirs.cpu;
  // The host's own work: the same render through an effect that draws nothing.
  state.counters["host_cpu_vs_ffmpeg"] = host.cpu / theirs.cpu;
  state.counters["overlap"] = overlap;  // the last render's wall time over its busiest stage's
  std::remove(job.output.c_str());
  std::remove(Scratch("-ffmpeg.mp4").c_str());
  std::remove(job.input.c_str());
}

void BM_PipelineFromPattern(benchmark::State& state) { RunPipeline(state, false); }
void BM_PipelineFromVideo(benchmark::State& state) { RunPipeline(state, true); }

// The render's two colour conversions at one size: the read-back RGBA picture
// to the encoder's YUV 4:2:0 as the writer does it (range 0) and through
// swscale for comparison (range 2), and a decoded YUV 4:2:0 frame to the RGBA
// picture that is uploaded (range 1), as the reader does it.
void BM_ColourConversion(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = width * 9 / 16;
  const int64_t way = state.range(1);
  AVFrame* frame = av_frame_alloc();
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = width;
  frame->height = height;
  av_frame_get_buffer(frame, 0);
  AVFrame* rgba = av_frame_alloc();
  rgba->format = AV_PIX_FMT_RGBA;
  rgba->width = width;
  rgba->height = height;
  av_frame_get_buffer(rgba, 0);
  Image image(width, height);
  DrawTestPattern(image, 0);
  SwsContext* toYuv = sws_getContext(width, height, AV_PIX_FMT_RGBA, width, height, AV_PIX_FMT_YUV420P, SWS_BICUBIC,
                                     nullptr, nullptr, nullptr);
  SwsContext* toRgb = sws_getContext(width, height, AV_PIX_FMT_YUV420P, width, height, AV_PIX_FMT_RGBA, SWS_BICUBIC,
                                     nullptr, nullptr, nullptr);
  ImageToFrame(toYuv, image, frame);  // a real picture in the frame too
  for (auto _ : state) {
    if (way == 0)
      RgbaToYuv420(image.rgba.data(), width, height, frame->data, frame->linesize);
    else if (way == 1)
      FrameToImage(toRgb, frame, rgba, image);
    else
      ImageToFrame(toYuv, image, frame);
  }
  state.SetItemsProcessed(state.iterations());
  sws_freeContext(toYuv);
  sws_freeContext(toRgb);
  av_frame_free(&rgba);
  av_frame_free(&frame);
}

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
BENCHMARK(BM_AgainstFfmpeg)->Arg(640)->Arg(1280)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ColourConversion)->ArgsProduct({{640, 1280}, {0, 1, 2}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TestPattern)->Arg(640)->Arg(1280)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
