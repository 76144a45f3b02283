// Codecs.h — the video codecs a render can be written with, by the names the
// command takes (--codec), and what each one needs of the file and the picture.
//
//   const VideoCodec& codec = ChooseCodec("out/layer.mov", "hap-alpha");  // throws UsageError if unfit
//   std::string problem = SizeProblem(codec, 721, 405);                  // "" when the size works
//
// Quality is one of four levels (low, medium, high, best), mapped to each
// codec's own control; codecs without one (lossless, or fixed like HAP) refuse it.
#pragma once

#include <string>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
}

struct VideoCodec {
  const char* name;        // as --codec takes it
  const char* encoder;     // the FFmpeg encoder
  AVPixelFormat pixels;    // what the encoder is fed
  bool alpha;              // the effect's alpha reaches the file
  int multiple;            // width and height must be multiples of this
  const char* containers;  // the file extensions it is written into, space-separated
  const char* fixedOption;  // "name=value" set whatever the quality, or nullptr
  const char* qualityOption;  // the encoder option the levels set, or nullptr
  const char* levels[4];      // its values for low, medium, high, best
};

const std::vector<VideoCodec>& VideoCodecs();

// The codec asked for (empty: the container's default: VP9 for WebM, PNG for
// pictures, H.264 otherwise), checked against the output's extension. Returns
// nullptr for containers outside the table when no codec was named: they keep
// their FFmpeg default.
const VideoCodec* ChooseCodec(const std::string& output, const std::string& name);

// The value of the codec's quality option for a level ("" = its default,
// "high"); throws UsageError for an unknown level or a codec without one.
std::string QualityValue(const VideoCodec& codec, const std::string& level);

// Why width x height cannot be encoded, naming the nearest sizes that can;
// "" when it can.
std::string SizeProblem(const VideoCodec& codec, int width, int height);

// Rounds an input's size down to what the output's codec takes; returns the
// line that says so, or "" when the size is kept.
std::string FitSizeToCodec(const std::string& output, const std::string& codec, int& width, int& height);

// The file's extension, lower case, without the dot ("mp4"); "" if none.
std::string Extension(const std::string& path);
