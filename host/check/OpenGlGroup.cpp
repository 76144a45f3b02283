// opengl: after every call OpenGL as the plugin's generation requires it
// (FFGL 1.5: the defaults with the host's framebuffer and viewport; FFGL 2:
// its context state list), no GL error pending, nothing drawn but the host's
// framebuffer, and inputs padded to powers of two taken as exact ones (1.x).
#include <algorithm>

#include "check/Bench.h"
#include "check/CheckPoint.h"
#include "check/Groups.h"
#include "core/GlStateFaults.h"

namespace {

const GroupReport kReport("opengl");

// Collects the pending GL errors and then the state faults under the rules of the plugin's
// generation, and puts the call just made in front of each, as in "after frame 3: GL error ...".
// Call it straight after the plugin call it names: GL work in between would mix its own errors and
// state into the result.
std::vector<std::string> StateFaults(const Bench& bench, Drawing& drawing, const std::string& after) {
  const GLuint framebuffer = drawing.Target().Framebuffer();
  const int viewport[4] = {0, 0, drawing.Width(), drawing.Height()};
  std::vector<std::string> faults = PendingGlErrors();
  for (std::string& e : faults) e = "GL error " + e;
  for (const std::string& f : bench.Generation() == 2 ? Ffgl2StateFaults(framebuffer, viewport[2], viewport[3])
                                                      : Ffgl1StateFaults(framebuffer, viewport))
    faults.push_back(f);
  for (std::string& f : faults) f = "after " + after + ": " + f;
  return faults;
}

// Runs in the first context and again in the core profile one, so the caller gives the name to
// report under. With strictness 3 it draws five frames and looks at the state seven times: after
// instantiation, after each frame and after the release.
void CheckStateAfterCalls(const Bench& bench, int strictness, const std::string& name) {
  std::vector<std::string> faults;
  auto add = [&](const std::vector<std::string>& more) { faults.insert(faults.end(), more.begin(), more.end()); };
  Drawing drawing(bench, 320, 180);
  add(StateFaults(bench, drawing, "FF_INSTANTIATEGL"));
  for (int k = 1; k <= 2 + strictness; ++k) {
    // A failed frame does not end the loop, as the state must be left right after a failure too.
    if (drawing.Frame(k) != FF_SUCCESS) faults.push_back("frame " + std::to_string(k) + " failed");
    add(StateFaults(bench, drawing, "frame " + std::to_string(k)));
  }
  drawing.Release();
  // StateFaults expects the host's framebuffer to be bound, so it is bound again here. The target
  // is still there after Release, which ends only the plugin's instance.
  BindFramebuffer(drawing.Target().Framebuffer());  // the deinstantiation's own check
  add(StateFaults(bench, drawing, "FF_DEINSTANTIATEGL"));
  kReport.Expect(name, faults,
                 "left as required after instantiation, " + std::to_string(2 + strictness) +
                     " frames and release, no GL error pending");
}

// A framebuffer the plugin was not given keeps its colour.
void CheckDrawsOnlyItsTarget(const Bench& bench) {
  constexpr Rgba kDecoy{9, 8, 7, 6};
  // Made and filled before the plugin has an instance, so its colour is in place through
  // instantiation and both frames.
  RenderTarget decoy(64, 48);
  decoy.Clear(kDecoy);
  Drawing drawing(bench, 64, 48);
  drawing.Frame(1);
  drawing.Frame(2);
  std::vector<std::string> faults;
  for (Rgba p : decoy.Read())
    if (p.r != kDecoy.r || p.g != kDecoy.g || p.b != kDecoy.b || p.a != kDecoy.a) {
      faults.push_back("drew into a framebuffer of the host it was not given");
      // One changed pixel settles it; without the break, a plugin that filled the decoy would give
      // 3072 equal faults.
      break;
    }
  kReport.Expect("draws only the host's framebuffer", faults, "another framebuffer of the host kept its picture");
}

// Inputs padded to powers of two, as hosts without non-power-of-two textures
// give them, against exact ones; a second exact instance tells noise apart.
void CheckPaddedInputs(const Bench& bench) {
  if (bench.Generation() == 2)
    return kReport.Add("padded inputs", CheckStatus::kSkip, "FFGL 2 hosts give textures of the picture's size");
  if (bench.inputs == 0) return kReport.Add("padded inputs", CheckStatus::kSkip, "a source takes no input");
  // The three instances differ only in that the last gets padded inputs: a 200x120 picture inside
  // a 256x128 texture, the next powers of two.
  Drawing exact(bench, 200, 120), again(bench, 200, 120), padded(bench, 200, 120, true);
  int largest = 0, noise = 0;
  std::vector<std::string> faults;
  for (int k = 1; k <= 3; ++k) {
    if (exact.Frame(k) != FF_SUCCESS || again.Frame(k) != FF_SUCCESS || padded.Frame(k) != FF_SUCCESS)
      faults.push_back("frame " + std::to_string(k) + " failed");
    largest = std::max(largest, LargestDifference(exact.Picture(), padded.Picture()));
    noise = std::max(noise, LargestDifference(exact.Picture(), again.Picture()));
  }
  // A failed frame leaves pictures that cannot be compared, and the || above then skips the
  // remaining instances for that frame, so failures are reported before the differences are looked
  // at.
  if (!faults.empty()) return kReport.Expect("padded inputs", faults, "");
  if (noise > 0)
    return kReport.Add("padded inputs", CheckStatus::kSkip, "two instances draw different frames, so pictures cannot be compared");
  const Figures figures = {{"largestDifference", largest}};
  // A channel may differ by 2 and still pass; 3 gives the warning.
  if (largest > 2)
    return kReport.Add("padded inputs", CheckStatus::kWarn,
                       "inputs padded to 256x128 draw otherwise than exact 200x120 ones (a channel differs by " +
                           std::to_string(largest) + "): the plugin may sample the padding",
                       figures);
  kReport.Add("padded inputs", CheckStatus::kPass, "inputs padded to 256x128 draw as exact 200x120 ones", figures);
}

// FFGL 2 plugins again in the context their hosts give them.
void CheckInCoreProfile(const std::string& path, int generation, int strictness) {
  // The generation is handed in so that a 1.x plugin is turned away before a core context is made
  // for it.
  if (generation != 2)
    return kReport.Add("core profile 4.1", CheckStatus::kSkip, "FFGL 1.x plugins draw in compatibility contexts");
  Bench core(path, GlProfile::kCore41);
  CheckStateAfterCalls(core, strictness, "core profile 4.1");
  Drawing drawing(core, 64, 48);
  drawing.Frame(1);
  const std::vector<Rgba> picture = drawing.Picture();
  // Blank means that every pixel still has the clear colour; a single other pixel counts as a
  // picture.
  const bool blank = std::all_of(picture.begin(), picture.end(), [](Rgba p) {
    return p.r == kClearColour.r && p.g == kClearColour.g && p.b == kClearColour.b && p.a == kClearColour.a;
  });
  if (blank)
    kReport.Add("draws in core profile 4.1", CheckStatus::kFail, "drew nothing in a 4.1 core forward-compatible context");
  else
    kReport.Add("draws in core profile 4.1", CheckStatus::kPass, "drew a picture in a 4.1 core forward-compatible context");
}

}  // namespace

// The inner block ends the first Bench before CheckInCoreProfile opens the same plugin in another
// context, so the two never overlap. Only the generation is carried over.
void CheckOpenGl(const std::string& path, const CheckOptions& options) {
  int generation = 1;
  {
    Bench bench(path);
    generation = bench.Generation();
    CheckStateAfterCalls(bench, options.strictness, generation == 2 ? "ffgl2 context state" : "ffgl1.5 default state");
    CheckDrawsOnlyItsTarget(bench);
    CheckPaddedInputs(bench);
  }
  CheckInCoreProfile(path, generation, options.strictness);
}
