#include "Render.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

#include "Chain.h"
#include "Codecs.h"
#include "Effects.h"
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


// What a render makes, from the job and its input's defaults.
struct Plan {
  int width, height, frames;
  double fps;
  std::string output;
  int patternStart;  // the pattern's first frame, from the seek
};

Plan PlanRender(const RenderJob& job, std::optional<MediaReader>& reader) {
  Plan plan;
  plan.width = job.width ? job.width : reader ? reader->Width() : 640;
  plan.height = job.height ? job.height : reader ? reader->Height() : 360;
  plan.fps = job.fps > 0 ? job.fps : reader && reader->FrameRate() > 0 ? reader->FrameRate() : 30;
  plan.frames = job.frames;
  if (plan.frames <= 0 && reader && reader->FrameCount() > 1)  // the rest of the clip after the seek
    plan.frames = static_cast<int>(reader->FrameCount() - static_cast<long>(job.seek * reader->FrameRate() + 0.5));
  if (plan.frames <= 0) plan.frames = 90;
  plan.output = job.output.empty() ? job.outputStem + (plan.frames == 1 ? ".png" : ".mp4") : job.output;
  if (!job.width) {  // an odd-sized clip still renders; an odd --size is the writer's to refuse
    std::string note = FitSizeToCodec(plan.output, job.codec, plan.width, plan.height);
    if (!note.empty()) Report(Message::kNote, note);
  }
  if (reader) reader->Seek(job.seek);
  // The pattern seeks by its frame number (kept far from the end of int).
  plan.patternStart = static_cast<int>(std::min(job.seek * plan.fps + 0.5, 1e9));
  return plan;
}

// Beyond these, OpenGL would leave the texture or the target empty and every frame black.
void CheckTextureLimits(int width, int height, bool powerOfTwoTextures) {
  GLint largestTexture = 0, largestTarget = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largestTexture);
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE_EXT, &largestTarget);
  const FFGLTextureStruct sizes = TextureSizes(width, height, powerOfTwoTextures);
  const int largest = static_cast<int>(std::max(sizes.HardwareWidth, sizes.HardwareHeight));
  if (largest > largestTexture || largest > largestTarget)
    throw UsageError("the picture is " + std::to_string(width) + "x" + std::to_string(height) +
                     (powerOfTwoTextures ? ", rounded up to powers of two " + std::to_string(sizes.HardwareWidth) +
                                               "x" + std::to_string(sizes.HardwareHeight)
                                         : "") +
                     "; it exceeds this OpenGL's largest texture, " +
                     std::to_string(std::min(largestTexture, largestTarget)) + ": give a smaller --size");
}

// The three stages of a render and what they share. Everything they use is
// made before their threads, which are joined before any of it goes.
struct RenderWork {
  const RenderJob& job;
  const Plan& plan;
  EffectChain& chain;
  Source &first, &second;
  InputTexture& input;
  std::optional<InputTexture>& input2;
  MediaWriter& writer;
  RenderResult& result;
  Progress progress;
  FrameRing<InputFrame> decoded;
  FrameRing<Image> drawn;

  // On the decoder's thread.
  void Decode() {
    for (int k = 0; k < plan.frames; ++k) {
      InputFrame* frame = decoded.ToFill();
      if (!frame) return;
      Clock::time_point step = Clock::now();
      first.Next(frame->first, plan.patternStart + k, job.seek > 0);
      if (input2) second.Next(frame->second, plan.patternStart + k, false);
      result.decode += Since(step);
      decoded.Filled();
    }
  }

  // On the encoder's thread.
  void Encode() {
    for (int k = 0; k < plan.frames; ++k) {
      Image* frame = drawn.ToUse();
      if (!frame) return;
      Clock::time_point step = Clock::now();
      writer.Write(*frame);
      if (k == plan.frames - 1) result.last = *frame;
      result.encode += Since(step);
      drawn.Used();
      progress.Update(k + 1, plan.frames);
    }
    Clock::time_point step = Clock::now();
    writer.Finish();
    result.encode += Since(step);
  }

  // On this thread, where the context is current: upload, the effects, read-back.
  void Draw() {
    for (int k = 0; k < plan.frames; ++k) {
      if (stopRequested) throw Interrupted();
      if (!(chain.DrawsShared() ? DrawShared(k) : DrawGl(k))) break;
      for (size_t link = 0; link < result.bypassed.size(); ++link)
        if (chain.Bypassed(link)) result.bypassed[link].push_back(k + 1);
    }
  }

  // One isolated effect alone: the decoded picture into its shared memory, its
  // picture from there to the encoder, no OpenGL here. False once stopped.
  bool DrawShared(int k) {
    InputFrame* in = decoded.ToUse();
    Image* out = in ? drawn.ToFill() : nullptr;
    if (!out) return false;
    Clock::time_point step = Clock::now();
    const uint8_t* picture = chain.DrawShared(in->first.rgba.data(), k, plan.frames);
    result.effect += Since(step);
    step = Clock::now();
    std::copy(picture, picture + out->rgba.size(), out->rgba.data());
    result.readBack += Since(step);
    decoded.Used();
    drawn.Filled();
    return true;
  }

  // Upload, the chain, read-back. False once stopped.
  bool DrawGl(int k) {
    InputFrame* in = decoded.ToUse();
    if (!in) return false;
    Clock::time_point step = Clock::now();
    input.Upload(in->first.rgba.data());
    if (input2) input2->Upload(in->second.rgba.data());
    decoded.Used();
    result.upload += Since(step);

    step = Clock::now();
    RenderTarget& target = chain.Draw(input.Struct(), input2 ? input2->Struct() : nullptr, k, plan.frames);
    glFinish();
    result.effect += Since(step);

    Image* out = drawn.ToFill();
    if (!out) return false;
    step = Clock::now();
    target.Read(out->rgba.data());
    result.readBack += Since(step);
    drawn.Filled();
    return true;
  }
};

void IsolateChain(EffectChain& chain, const RenderJob& job, double fps) {
  Isolation isolation = job.isolation;
  if (isolation.timeout <= 0) isolation.timeout = std::max(2.0, 10 / fps);
  for (size_t link = 0; link < job.plugins.size(); ++link)
    if (job.isolate == Isolate::kAll || (job.isolate == Isolate::kOthers && ShortName(job.plugins[link]).empty()))
      chain.Isolate(link, isolation);
  chain.BypassLostPlugins(job.bypassLost);
}

void ReportBypassed(const RenderJob& job, const RenderResult& result) {
  for (size_t link = 0; link < result.bypassed.size(); ++link)
    if (!result.bypassed[link].empty())
      Report(Message::kWarning, job.plugins[link].substr(job.plugins[link].rfind('/') + 1) +
                                    " was bypassed in frames " + FrameRuns(result.bypassed[link]));
}

}  // namespace

void RequestStop() { stopRequested = 1; }

RenderResult Render(const RenderJob& job) {
  EffectChain chain(job.plugins, job.settings);
  Source first(job.input), second(chain.NeedsSecondInput() ? job.input2 : "");
  const Plan plan = PlanRender(job, first.reader);
  CheckTextureLimits(plan.width, plan.height, job.powerOfTwoTextures);

  IsolateChain(chain, job, plan.fps);
  chain.Start(plan.width, plan.height, job.powerOfTwoTextures, {plan.fps, job.bpm});
  InputTexture input(plan.width, plan.height, job.powerOfTwoTextures);
  std::optional<InputTexture> input2;
  if (chain.NeedsSecondInput()) input2.emplace(plan.width, plan.height, job.powerOfTwoTextures);
  MediaWriter writer(plan.output, plan.width, plan.height, plan.fps, plan.frames,
                     {job.codec, job.quality, job.audio ? job.input : "", job.seek});
  RenderResult result;
  result.width = plan.width;
  result.height = plan.height;
  result.encoder = writer.Encoder();
  result.bypassed.resize(job.plugins.size());

  const Image picture(plan.width, plan.height);
  RenderWork work{job,    plan,   chain,  first, second, input, input2, writer, result, Progress(job.progress),
                  FrameRing<InputFrame>(kRingFrames, {picture, input2 ? picture : Image()}),
                  FrameRing<Image>(kRingFrames, picture)};
  Stages stages({[&] { work.decoded.Stop(); }, [&] { work.drawn.Stop(); }});
  Clock::time_point start = Clock::now();
  stages.Start([&] { work.Decode(); });
  stages.Start([&] { work.Encode(); });
  try {
    work.Draw();
  } catch (...) {
    stages.Fail(std::current_exception());
  }
  stages.Finish();
  result.total = Since(start);
  result.frames = plan.frames;
  result.files = writer.Files();
  ReportBypassed(job, result);
  return result;
}

std::string FrameRuns(const std::vector<int>& frames) {
  std::string runs;
  for (size_t i = 0; i < frames.size();) {
    size_t last = i;
    while (last + 1 < frames.size() && frames[last + 1] == frames[last] + 1) ++last;
    runs += (runs.empty() ? "" : ", ") + std::to_string(frames[i]) +
            (last > i ? "-" + std::to_string(frames[last]) : "");
    i = last + 1;
  }
  return runs;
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
