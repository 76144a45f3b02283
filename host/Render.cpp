/*
 * Renders one job from its input to the finished file: each frame is read or drawn, uploaded, run
 * through the effect chain, read back and handed to the writer. Size, rate and frame count are
 * settled first, from the job, then the media file, then defaults, because the chain, the textures
 * and the writer are built to them. An OpenGL context has to be current throughout. Each stage
 * adds its time to the result, and a stop request is noticed between frames.
 */
#include "Render.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

#include "Chain.h"
#include "Media.h"
#include "TestPattern.h"
#include "Textures.h"

namespace {

using Clock = std::chrono::steady_clock;

// Of a type that a signal handler may write. It is never reset, so one request also stops later
// renders in this process.
volatile std::sig_atomic_t stopRequested = 0;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// "\r 45/120 frames  30.1 fps  2.5 s left" on standard error, from the first
// second on, at most five times a second.
class Progress {
 public:
  explicit Progress(bool enabled) : enabled(enabled) {}
  void Update(int done, int total) {
    double elapsed = Since(start);
    if (!enabled || elapsed < 1.0 || elapsed - lastShown < 0.2) return;
    lastShown = elapsed;
    // With 45 of 120 frames done after 1.5 s this gives 30 fps, and the 75 left take 2.5 s.
    double fps = done / elapsed;
    std::fprintf(stderr, "\r%d/%d frames  %.1f fps  %.1f s left   ", done, total, fps, (total - done) / fps);
    shown = true;
  }
  // Ends the progress line also when the render is left by an exception, so that later output
  // starts on a line of its own.
  ~Progress() {
    if (shown) std::fputc('\n', stderr);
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
  Image picture;
  // Tells a file that has ended, whose last picture is kept, from one that never gave a frame,
  // which is an error.
  bool started = false;

  // Reads the next frame into picture (a finished file keeps its last), or
  // draws the pattern's frame patternFrame.
  void Next(int patternFrame, bool seeked) {
    if (!reader) {
      DrawTestPattern(picture, patternFrame);
    } else if (!reader->Read(picture) && !started) {
      throw MediaError("cannot read " + path + ": it holds no frames" + (seeked ? " after the seek" : ""));
    }
    started = true;
  }
};

}  // namespace

void RequestStop() { stopRequested = 1; }

RenderResult Render(const RenderJob& job) {
  EffectChain chain(job.plugins, job.settings);
  // Without a need for a second input the path is empty, so no second file is opened.
  Source first(job.input), second(chain.NeedsSecondInput() ? job.input2 : "");
  std::optional<MediaReader>& reader = first.reader;
  RenderResult result;
  // Width and height fall back separately: a job that sets only width 1280 on a 1920x1080 file
  // renders 1280x1080.
  result.width = job.width ? job.width : reader ? reader->Width() : 640;
  result.height = job.height ? job.height : reader ? reader->Height() : 360;
  double fps = job.fps > 0 ? job.fps : reader && reader->FrameRate() > 0 ? reader->FrameRate() : 30;
  int frames = job.frames;
  // A clip of 300 frames at 30 fps with a seek of 2 s leaves 300 - 60 = 240 frames.
  if (frames <= 0 && reader && reader->FrameCount() > 1)  // the rest of the clip after the seek
    frames = static_cast<int>(reader->FrameCount() - static_cast<long>(job.seek * reader->FrameRate() + 0.5));
  // Reached by the pattern, by files with no count above 1 and by a seek at or past the clip's
  // end.
  if (frames <= 0) frames = 90;
  if (reader) reader->Seek(job.seek);
  // The pattern seeks by its frame number (kept far from the end of int).
  int patternStart = static_cast<int>(std::min(job.seek * fps + 0.5, 1e9));

  // Beyond these, OpenGL would leave the texture or the target empty and every frame black.
  GLint largestTexture = 0, largestTarget = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largestTexture);
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE_EXT, &largestTarget);
  const FFGLTextureStruct sizes = TextureSizes(result.width, result.height, job.powerOfTwoTextures);
  // The hardware size counts here, since rounding up can take a texture past a limit that the
  // picture itself meets.
  const int largest = static_cast<int>(std::max(sizes.HardwareWidth, sizes.HardwareHeight));
  if (largest > largestTexture || largest > largestTarget)
    throw UsageError("the picture is " + std::to_string(result.width) + "x" + std::to_string(result.height) +
                     (job.powerOfTwoTextures ? ", rounded up to powers of two " + std::to_string(sizes.HardwareWidth) +
                                                   "x" + std::to_string(sizes.HardwareHeight)
                                             : "") +
                     "; it exceeds this OpenGL's largest texture, " +
                     std::to_string(std::min(largestTexture, largestTarget)) + ": give a smaller --size");

  chain.Start(result.width, result.height, job.powerOfTwoTextures);
  InputTexture input(result.width, result.height, job.powerOfTwoTextures);
  std::optional<InputTexture> input2;
  if (chain.NeedsSecondInput()) input2.emplace(result.width, result.height, job.powerOfTwoTextures);
  std::string output = job.output;
  if (output.empty()) output = job.outputStem + (frames == 1 ? ".png" : ".mp4");
  MediaWriter writer(output, result.width, result.height, fps, frames);
  result.encoder = writer.Encoder();
  // Next passes no size along, so both pictures get theirs before the first frame.
  first.picture = second.picture = Image(result.width, result.height);
  Image out(result.width, result.height);
  Progress progress(job.progress);
  Clock::time_point start = Clock::now();
  for (int k = 0; k < frames; ++k) {
    // The exception skips writer.Finish() below.
    if (stopRequested) throw Interrupted();
    Clock::time_point step = Clock::now();
    first.Next(patternStart + k, job.seek > 0);
    input.Upload(first.picture.rgba.data());
    if (input2) {
      // The second input is never sought: a file plays from its start, while the pattern follows
      // patternStart as the first does.
      second.Next(patternStart + k, false);
      input2->Upload(second.picture.rgba.data());
    }
    result.input += Since(step);

    step = Clock::now();
    RenderTarget& target = chain.Draw(input.Struct(), input2 ? input2->Struct() : nullptr, k, frames);
    // Waits for the drawing to complete; otherwise its time would be counted in the read-back.
    glFinish();
    result.effect += Since(step);

    step = Clock::now();
    target.Read(out.rgba.data());
    result.readBack += Since(step);

    step = Clock::now();
    writer.Write(out);
    result.encode += Since(step);
    progress.Update(k + 1, frames);
  }
  Clock::time_point step = Clock::now();
  // Completing the file counts as encoding time.
  writer.Finish();
  result.encode += Since(step);
  result.total = Since(start);
  result.frames = frames;
  result.files = writer.Files();
  // At least one frame has been drawn by now, so this is the last picture.
  result.last = std::move(out);
  return result;
}
