/*
 * Keeps one table of codecs and answers from it which codec fits an output, what a quality level
 * means to it and whether a picture size works. ChooseCodec hands out a pointer into that static
 * table, which the caller must not free, or null when the container is left to FFmpeg's choice.
 * The other questions take the codec it found; FitSizeToCodec runs the choice, the size check and
 * the rounding in one go. Bad names and levels throw UsageError, while a bad size is reported as
 * text.
 */
#include "media/Codecs.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "core/Types.h"

namespace {

// The order must match the levels array of VideoCodec, because a position found here indexes it.
const char* const kLevels[] = {"low", "medium", "high", "best"};

// Compares whole words, so "mp" does not match "mp4", and an empty extension matches nothing.
bool Contains(const char* list, const std::string& word) {
  std::istringstream words(list);
  for (std::string w; words >> w;)
    if (w == word) return true;
  return false;
}

// "mp4, mov or mkv"
std::string Alternatives(const char* list) {
  std::istringstream words(list);
  std::vector<std::string> all;
  for (std::string w; words >> w;) all.push_back("." + w);
  std::string text;
  // The last entry is joined with " or ", the others with commas; a single entry stands alone.
  for (size_t i = 0; i < all.size(); ++i) text += (i == 0 ? "" : i + 1 == all.size() ? " or " : ", ") + all[i];
  return text;
}

std::string SizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

// 405 with a multiple of 4 gives 404. A side below the multiple is raised to it, 3 to 4, so the
// result is never 0.
int RoundDown(int side, int multiple) { return std::max(multiple, side / multiple * multiple); }

std::string Sides(int multiple) {
  return multiple == 2 ? "an even width and height" : "a width and height that are multiples of " +
                                                          std::to_string(multiple);
}

}  // namespace

const std::vector<VideoCodec>& VideoCodecs() {
  // Built on the first call and not changed afterwards, so pointers to its entries stay valid.
  static const std::vector<VideoCodec> codecs = {
      {"h264", "libx264", AV_PIX_FMT_YUV420P, false, 2, "mp4 mov mkv", "preset=veryfast", "crf", {"28", "23", "18", "12"}},
      {"vp9", "libvpx-vp9", AV_PIX_FMT_YUV420P, false, 2, "webm mkv mp4", "row-mt=1", "crf", {"40", "33", "24", "15"}},
      {"hap", "hap", AV_PIX_FMT_RGBA, false, 4, "mov", "format=hap", nullptr, {}},
      {"hap-alpha", "hap", AV_PIX_FMT_RGBA, true, 4, "mov", "format=hap_alpha", nullptr, {}},
      {"hap-q", "hap", AV_PIX_FMT_RGBA, false, 4, "mov", "format=hap_q", nullptr, {}},
      // ProRes 422 from Proxy to HQ; 4444 keeps its profile and sets its quantiser matrix.
      {"prores", "prores_ks", AV_PIX_FMT_YUV422P10LE, false, 2, "mov mkv", nullptr, "profile",
       {"proxy", "lt", "standard", "hq"}},
      {"prores-4444", "prores_ks", AV_PIX_FMT_YUVA444P10LE, true, 2, "mov mkv", "profile=4444", "quant_mat",
       {"proxy", "lt", "standard", "hq"}},
      {"png", "png", AV_PIX_FMT_RGBA, true, 1, "mov png", nullptr, nullptr, {}},
      {"qtrle", "qtrle", AV_PIX_FMT_ARGB, true, 1, "mov", nullptr, nullptr, {}},
  };
  return codecs;
}

std::string Extension(const std::string& path) {
  size_t dot = path.rfind('.'), slash = path.rfind('/');
  // A dot before the last slash belongs to a folder: "out.d/clip" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string extension = path.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

const VideoCodec* ChooseCodec(const std::string& output, const std::string& name) {
  const std::vector<VideoCodec>& codecs = VideoCodecs();
  // Dereferences the match without a check, so use it only with names that are in the table.
  auto named = [&](const std::string& n) {
    return &*std::find_if(codecs.begin(), codecs.end(), [&](const VideoCodec& c) { return n == c.name; });
  };
  std::string extension = Extension(output);
  if (name.empty()) {
    if (extension == "webm") return named("vp9");
    if (extension == "mp4" || extension == "mov" || extension == "mkv") return named("h264");
    return nullptr;  // pictures stay opaque PNG; other containers keep FFmpeg's choice
  }
  auto found = std::find_if(codecs.begin(), codecs.end(), [&](const VideoCodec& c) { return name == c.name; });
  if (found == codecs.end()) {
    std::string known;
    for (const VideoCodec& c : codecs) known += (known.empty() ? "" : ", ") + std::string(c.name);
    throw UsageError("unknown codec \"" + name + "\" (known: " + known + ")");
  }
  // A codec asked for by name is still held to its containers: "h264" for "clip.webm" throws and
  // lists .mp4, .mov or .mkv.
  if (!Contains(found->containers, extension))
    throw UsageError(std::string(found->name) + " cannot be written into " + output + ": use " +
                     Alternatives(found->containers));
  return &*found;
}

std::string QualityValue(const VideoCodec& codec, const std::string& level) {
  auto index = std::find(std::begin(kLevels), std::end(kLevels), level.empty() ? "high" : level) - std::begin(kLevels);
  // 4 is the end of kLevels, meaning not found. An empty level has become "high", position 2,
  // which is "18" for h264.
  if (index == 4) throw UsageError("quality \"" + level + "\" must be low, medium, high or best");
  // Without a quality option an empty level is fine, but even a valid one such as "high" is
  // refused.
  if (!codec.qualityOption) {
    if (level.empty()) return "";
    throw UsageError(std::string(codec.name) + " has one quality only (lossless or fixed): leave out --quality");
  }
  return codec.levels[index];
}

std::string SizeProblem(const VideoCodec& codec, int width, int height) {
  int m = codec.multiple;
  if (width % m == 0 && height % m == 0) return "";
  // Rounds up to the next multiple: with 2, 721x405 is offered as 720x404 or 722x406.
  auto up = [&](int side) { return (side + m - 1) / m * m; };
  std::string smaller = SizeText(RoundDown(width, m), RoundDown(height, m)), larger = SizeText(up(width), up(height));
  // For a tiny picture both roundings meet, 1x1 giving 2x2 twice, and the size is named once.
  return std::string(codec.name) + " needs " + Sides(m) + ", not " + SizeText(width, height) + ": use " + smaller +
         (smaller == larger ? "" : " or " + larger);
}

std::string FitSizeToCodec(const std::string& output, const std::string& codec, int& width, int& height) {
  const VideoCodec* chosen = ChooseCodec(output, codec);
  if (!chosen || SizeProblem(*chosen, width, height).empty()) return "";
  // Taken before width and height are overwritten, since the message names both sizes.
  std::string from = SizeText(width, height);
  int m = chosen->multiple;
  width = RoundDown(width, m);
  height = RoundDown(height, m);
  return "the input is " + from + "; rendering " + SizeText(width, height) + " since " + chosen->name + " needs " +
         Sides(m);
}
