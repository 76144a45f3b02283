// pictures: from the moving test input the plugin draws something, and not
// its input unchanged (unless it says it is a pass-through); two instances
// with the same settings and inputs draw the same frames; and after an exact
// copy of its input, as in a chain, it draws what it draws first.
#include <GL/glew.h>

#include <algorithm>
#include <cctype>

#include "check/Bench.h"
#include "check/CheckPoint.h"
#include "check/Groups.h"

namespace {

const GroupReport kReport("pictures");
constexpr int kWidth = 160, kHeight = 90;

bool OneColour(const std::vector<Rgba>& picture) {
  return std::all_of(picture.begin(), picture.end(), [&](Rgba p) {
    return p.r == picture[0].r && p.g == picture[0].g && p.b == picture[0].b && p.a == picture[0].a;
  });
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A plugin says it passes its input on by its name or description.
bool SaysPassThrough(const Plugin& plugin) {
  const PluginInformation info = plugin.Information();
  const std::string words = Lower(info.name + " " + info.description);
  return words.find("passthrough") != std::string::npos || words.find("pass-through") != std::string::npos;
}

void CheckDraws(const Bench& bench, int frames) {
  Drawing drawing(bench, kWidth, kHeight);
  bool blank = true, unchanged = bench.inputs > 0;
  for (int k = 1; k <= frames; ++k) {
    drawing.Frame(k);
    const std::vector<Rgba> picture = drawing.Picture();
    blank = blank && OneColour(picture);
    unchanged = unchanged && LargestDifference(picture, MovingPicture(kWidth, kHeight, k)) == 0;
  }
  if (blank)
    kReport.Add("not blank", CheckStatus::kFail,
                "every frame of the moving input came out one colour: the plugin draws nothing");
  else
    kReport.Add("not blank", CheckStatus::kPass, "draws a picture from the moving input");
  if (!unchanged)
    kReport.Add("not the input unchanged", CheckStatus::kPass, "draws something of its own");
  else if (SaysPassThrough(bench.plugin))
    kReport.Add("not the input unchanged", CheckStatus::kPass, "passes its input on, as its name says");
  else
    kReport.Add("not the input unchanged", CheckStatus::kFail, "every frame is its input unchanged");
}

// Two instances, the same inputs: the same frames, unless the plugin draws noise.
bool CheckSameFrames(const Bench& bench, int frames) {
  Drawing a(bench, kWidth, kHeight), b(bench, kWidth, kHeight);
  int largest = 0;
  for (int k = 1; k <= frames; ++k) {
    a.Frame(k);
    b.Frame(k);
    largest = std::max(largest, LargestDifference(a.Picture(), b.Picture()));
  }
  if (largest == 0) {
    kReport.Add("two instances agree", CheckStatus::kPass, "two instances drew the same " + std::to_string(frames) + " frames");
    return true;
  }
  kReport.Add("two instances agree", CheckStatus::kWarn,
              "two instances with the same settings and inputs drew different frames (a channel by " +
                  std::to_string(largest) + "): fine for noise, a fault otherwise",
              {{"largestDifference", largest}});
  return false;
}

// The input copied exactly into a framebuffer of the host, as the stage
// before in a chain hands its picture on.
void CheckAfterCopy(const Bench& bench, int frames, bool deterministic) {
  if (bench.inputs == 0) return kReport.Add("after an exact copy", CheckStatus::kSkip, "a source takes no input");
  if (!deterministic)
    return kReport.Add("after an exact copy", CheckStatus::kSkip, "two instances do not agree, so pictures cannot be compared");
  Drawing first(bench, kWidth, kHeight), later(bench, kWidth, kHeight);
  RenderTarget copy(kWidth, kHeight);
  std::vector<FFGLTextureStruct*> copies(bench.inputs, copy.Texture());
  int largest = 0;
  for (int k = 1; k <= frames; ++k) {
    first.Frame(k);
    const std::vector<Rgba> picture = MovingPicture(kWidth, kHeight, k);
    glBindTexture(GL_TEXTURE_2D, copy.Texture()->Handle);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    later.FrameFrom(k, copies);
    largest = std::max(largest, LargestDifference(first.Picture(), later.Picture()));
  }
  if (largest == 0) return kReport.Add("after an exact copy", CheckStatus::kPass, "draws the same frames after a copy");
  kReport.Add("after an exact copy", CheckStatus::kFail,
              "draws otherwise from an exact copy of its input in a host's framebuffer (a channel by " +
                  std::to_string(largest) + ")",
              {{"largestDifference", largest}});
}

}  // namespace

void CheckPictures(const std::string& path, const CheckOptions& options) {
  Bench bench(path);
  const int frames = 3 + options.strictness;
  CheckDraws(bench, frames);
  const bool deterministic = CheckSameFrames(bench, frames);
  CheckAfterCopy(bench, frames, deterministic);
}
