#include "Render.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

#include "Media.h"
#include "Plugin.h"
#include "TestPattern.h"
#include "Textures.h"

namespace {

using Clock = std::chrono::steady_clock;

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
    double fps = done / elapsed;
    std::fprintf(stderr, "\r%d/%d frames  %.1f fps  %.1f s left   ", done, total, fps, (total - done) / fps);
    shown = true;
  }
  ~Progress() {
    if (shown) std::fputc('\n', stderr);
  }

 private:
  bool enabled, shown = false;
  Clock::time_point start = Clock::now();
  double lastShown = 0;
};

std::string ParameterList(const Plugin& plugin) {
  std::string names;
  for (const ParameterInfo& p : plugin.Parameters()) names += (names.empty() ? "\"" : ", \"") + p.name + "\"";
  return names.empty() ? "it has none" : "its parameters: " + names;
}

}  // namespace

void RequestStop() { stopRequested = 1; }

RenderResult Render(const RenderJob& job) {
  Plugin plugin(job.plugin);
  std::vector<FFUInt32> indices;
  for (const Setting& s : job.settings) {
    try {
      indices.push_back(plugin.ParameterIndex(s.name));
    } catch (const PluginError&) {
      throw UsageError(job.plugin + " has no parameter named \"" + s.name + "\" (" + ParameterList(plugin) + ")");
    }
    // The plugin would take the number for a pointer to characters.
    if (plugin.Parameters()[indices.back()].type == FF_TYPE_TEXT)
      throw UsageError(job.plugin + ": \"" + s.name + "\" is a text parameter; --set gives numbers only");
  }
  // A mixer would read inputs that are not there.
  FFUInt32 inputs = plugin.Capability(FF_CAP_MINIMUMINPUTFRAMES);
  if (inputs != FF_FAIL && inputs > 1)
    throw PluginError(job.plugin + ": the effect needs " + std::to_string(inputs) + " inputs; stargarden gives one");

  std::optional<MediaReader> reader;
  if (!job.input.empty()) reader.emplace(job.input);
  RenderResult result;
  result.width = job.width ? job.width : reader ? reader->Width() : 640;
  result.height = job.height ? job.height : reader ? reader->Height() : 360;
  double fps = job.fps > 0 ? job.fps : reader && reader->FrameRate() > 0 ? reader->FrameRate() : 30;
  int frames = job.frames;
  if (frames <= 0 && reader && reader->FrameCount() > 1)  // the rest of the clip after the seek
    frames = static_cast<int>(reader->FrameCount() - static_cast<long>(job.seek * reader->FrameRate() + 0.5));
  if (frames <= 0) frames = 90;
  if (reader) reader->Seek(job.seek);
  // The pattern seeks by its frame number (kept far from the end of int).
  int patternStart = static_cast<int>(std::min(job.seek * fps + 0.5, 1e9));

  // Beyond these, OpenGL would leave the texture or the target empty and every frame black.
  GLint largestTexture = 0, largestTarget = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largestTexture);
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE_EXT, &largestTarget);
  int hardwareWidth = NextPowerOfTwo(result.width), hardwareHeight = NextPowerOfTwo(result.height);
  if (std::max(hardwareWidth, hardwareHeight) > largestTexture || std::max(result.width, result.height) > largestTarget)
    throw UsageError("the picture is " + std::to_string(result.width) + "x" + std::to_string(result.height) +
                     "; rounded up to powers of two (" + std::to_string(hardwareWidth) + "x" +
                     std::to_string(hardwareHeight) + ") it exceeds this OpenGL's largest texture, " +
                     std::to_string(largestTexture) + ": give a smaller --size");

  Instance instance(plugin, result.width, result.height);
  InputTexture input(result.width, result.height);
  RenderTarget target(result.width, result.height);
  std::string output = job.output;
  if (output.empty()) output = job.outputStem + (frames == 1 ? ".png" : ".mp4");
  MediaWriter writer(output, result.width, result.height, fps, frames);
  result.encoder = writer.Encoder();
  Image in(result.width, result.height), out(result.width, result.height);
  bool haveInput = false;
  Progress progress(job.progress);
  Clock::time_point start = Clock::now();
  for (int k = 0; k < frames; ++k) {
    if (stopRequested) throw Interrupted();
    Clock::time_point step = Clock::now();
    if (!reader) {
      DrawTestPattern(in, patternStart + k);
    } else if (!reader->Read(in) && !haveInput) {
      throw MediaError("cannot read " + job.input + ": it holds no frames" + (job.seek > 0 ? " after the seek" : ""));
    }
    haveInput = true;
    input.Upload(in.rgba.data());
    result.input += Since(step);

    step = Clock::now();
    for (size_t i = 0; i < indices.size(); ++i)
      instance.Set(indices[i], SettingValue(job.settings[i], k, frames));
    target.Clear();
    if (instance.Process({input.Struct()}, target.Framebuffer()) != FF_SUCCESS)
      throw PluginError(job.plugin + ": the effect failed to draw frame " + std::to_string(k));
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
  writer.Finish();
  result.encode += Since(step);
  result.total = Since(start);
  result.frames = frames;
  result.files = writer.Files();
  result.last = std::move(out);
  return result;
}
