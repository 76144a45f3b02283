#include "Render.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

#include "Chain.h"
#include "Codecs.h"
#include "Media.h"
#include "Pipeline.h"
#include "Report.h"
#include "TestPattern.h"
#include "Textures.h"

namespace {

using Clock = std::chrono::steady_clock;

volatile std::sig_atomic_t stopRequested = 0;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// "45/120 frames  30.1 fps  2.5 s left", from the first second on, at most
// five times a second.
class Progress {
 public:
  explicit Progress(bool enabled) : enabled(enabled) {}
  void Update(int done, int total) {
    double elapsed = Since(start);
    if (!enabled || elapsed < 1.0 || elapsed - lastShown < 0.2) return;
    lastShown = elapsed;
    double fps = done / elapsed;
    char text[100];
    std::snprintf(text, sizeof text, "%d/%d frames  %.1f fps  %.1f s left   ", done, total, fps, (total - done) / fps);
    Report(Message::kProgress, text);
    shown = true;
  }
  ~Progress() {
    if (shown) Report(Message::kProgressEnd, "");
  }

 private:
  bool enabled, shown = false;
  Clock::time_point start = Clock::now();
  double lastShown = 0;
};

// One input of the render: a media file, its last frame held once it ends, or the test pattern.
struct Source {
  explicit Source(const std::string& path) : path(path) {
    if (!path.empty()) reader.emplace(path);
  }

  std::string path;  // empty for the pattern
  std::optional<MediaReader> reader;
  const Image* previous = nullptr;  // the picture of the last call, still unchanged in its ring
  bool ended = false;

  // Reads the next frame into picture (once the file has ended, a copy of the
  // last), or draws the pattern's frame patternFrame.
  void Next(Image& picture, int patternFrame, bool seeked) {
    if (!reader) {
      DrawTestPattern(picture, patternFrame);
    } else if (ended || !reader->Read(picture)) {
      if (!previous)
        throw MediaError("cannot read " + path + ": it holds no frames" + (seeked ? " after the seek" : ""));
      ended = true;
      if (previous != &picture) picture.rgba = previous->rgba;  // same size: no allocation
    }
    previous = &picture;
  }
};

// The pictures of one frame of input: the first and a mixer's second.
struct InputFrame {
  Image first, second;
};

// Frames in each ring between two stages: one being filled, one being used
// and three waiting, so a stage's uneven frame times (the encoder's threads
// take frames in bursts) do not stall its neighbours; with one waiting, a
// render whose stages take about as long as each other lost 10 % of its time.
constexpr size_t kRingFrames = 5;

}  // namespace

void RequestStop() { stopRequested = 1; }

RenderResult Render(const RenderJob& job) {
  EffectChain chain(job.plugins, job.settings);
  Source first(job.input), second(chain.NeedsSecondInput() ? job.input2 : "");
  std::optional<MediaReader>& reader = first.reader;
  RenderResult result;
  result.width = job.width ? job.width : reader ? reader->Width() : 640;
  result.height = job.height ? job.height : reader ? reader->Height() : 360;
  double fps = job.fps > 0 ? job.fps : reader && reader->FrameRate() > 0 ? reader->FrameRate() : 30;
  int frames = job.frames;
  if (frames <= 0 && reader && reader->FrameCount() > 1)  // the rest of the clip after the seek
    frames = static_cast<int>(reader->FrameCount() - static_cast<long>(job.seek * reader->FrameRate() + 0.5));
  if (frames <= 0) frames = 90;
  std::string output = job.output;
  if (output.empty()) output = job.outputStem + (frames == 1 ? ".png" : ".mp4");
  if (!job.width) {  // an odd-sized clip still renders; an odd --size is the writer's to refuse
    std::string note = FitSizeToCodec(output, job.codec, result.width, result.height);
    if (!note.empty()) Report(Message::kNote, note);
  }
  if (reader) reader->Seek(job.seek);
  // The pattern seeks by its frame number (kept far from the end of int).
  int patternStart = static_cast<int>(std::min(job.seek * fps + 0.5, 1e9));

  // Beyond these, OpenGL would leave the texture or the target empty and every frame black.
  GLint largestTexture = 0, largestTarget = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largestTexture);
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE_EXT, &largestTarget);
  const FFGLTextureStruct sizes = TextureSizes(result.width, result.height, job.powerOfTwoTextures);
  const int largest = static_cast<int>(std::max(sizes.HardwareWidth, sizes.HardwareHeight));
  if (largest > largestTexture || largest > largestTarget)
    throw UsageError("the picture is " + std::to_string(result.width) + "x" + std::to_string(result.height) +
                     (job.powerOfTwoTextures ? ", rounded up to powers of two " + std::to_string(sizes.HardwareWidth) +
                                                   "x" + std::to_string(sizes.HardwareHeight)
                                             : "") +
                     "; it exceeds this OpenGL's largest texture, " +
                     std::to_string(std::min(largestTexture, largestTarget)) + ": give a smaller --size");

  chain.Start(result.width, result.height, job.powerOfTwoTextures, {fps, job.bpm});
  InputTexture input(result.width, result.height, job.powerOfTwoTextures);
  std::optional<InputTexture> input2;
  if (chain.NeedsSecondInput()) input2.emplace(result.width, result.height, job.powerOfTwoTextures);
  MediaWriter writer(output, result.width, result.height, fps, frames,
                     {job.codec, job.quality, job.audio ? job.input : "", job.seek});
  result.encoder = writer.Encoder();

  // Three stages overlap: decoding on one thread, the GL work on this one
  // (the context is current here), encoding on a third. Everything they use
  // is made before their threads, which are joined before any of it goes.
  Progress progress(job.progress);
  const Image picture(result.width, result.height);
  FrameRing<InputFrame> decoded(kRingFrames, {picture, input2 ? picture : Image()});
  FrameRing<Image> drawn(kRingFrames, picture);
  Stages stages({[&] { decoded.Stop(); }, [&] { drawn.Stop(); }});
  Clock::time_point start = Clock::now();
  stages.Start([&] {
    for (int k = 0; k < frames; ++k) {
      InputFrame* frame = decoded.ToFill();
      if (!frame) return;
      Clock::time_point step = Clock::now();
      first.Next(frame->first, patternStart + k, job.seek > 0);
      if (input2) second.Next(frame->second, patternStart + k, false);
      result.decode += Since(step);
      decoded.Filled();
    }
  });
  stages.Start([&] {
    for (int k = 0; k < frames; ++k) {
      Image* frame = drawn.ToUse();
      if (!frame) return;
      Clock::time_point step = Clock::now();
      writer.Write(*frame);
      if (k == frames - 1) result.last = *frame;
      result.encode += Since(step);
      drawn.Used();
      progress.Update(k + 1, frames);
    }
    Clock::time_point step = Clock::now();
    writer.Finish();
    result.encode += Since(step);
  });
  try {
    for (int k = 0; k < frames; ++k) {
      if (stopRequested) throw Interrupted();
      InputFrame* in = decoded.ToUse();
      if (!in) break;
      Clock::time_point step = Clock::now();
      input.Upload(in->first.rgba.data());
      if (input2) input2->Upload(in->second.rgba.data());
      decoded.Used();
      result.upload += Since(step);

      step = Clock::now();
      RenderTarget& target = chain.Draw(input.Struct(), input2 ? input2->Struct() : nullptr, k, frames);
      glFinish();
      result.effect += Since(step);

      Image* out = drawn.ToFill();
      if (!out) break;
      step = Clock::now();
      target.Read(out->rgba.data());
      result.readBack += Since(step);
      drawn.Filled();
    }
  } catch (...) {
    stages.Fail(std::current_exception());
  }
  stages.Finish();
  result.total = Since(start);
  result.frames = frames;
  result.files = writer.Files();
  return result;
}

std::string BenchReport(const RenderResult& r) {
  auto perFrame = [&](double seconds) { return 1000 * seconds / r.frames; };
  double gl = r.upload + r.effect + r.readBack;
  double busiest = std::max({r.decode, gl, r.encode});
  char text[400];
  std::snprintf(text, sizeof text,
                "bench: %d frames %dx%d in %.2f s: %.1f fps, %.2f ms a frame (%s)\n"
                "  busy per frame: decode %.2f ms | GL %.2f ms (upload %.2f, effect %.2f, read-back %.2f) | "
                "encode %.2f ms\n"
                "  overlap: a frame takes %.2f times the busiest stage's time",
                r.frames, r.width, r.height, r.total, r.frames / r.total, perFrame(r.total), r.encoder.c_str(),
                perFrame(r.decode), perFrame(gl), perFrame(r.upload), perFrame(r.effect), perFrame(r.readBack),
                perFrame(r.encode), busiest > 0 ? r.total / busiest : 0.0);
  return text;
}
