/*
 * Turns command-line text into picture sizes and parameter ramps, and works out a ramp's value for
 * a given frame. ParseSize and ParseSetting split the text and hand the pieces to stricter
 * parsers, passing the whole argument along so that an error quotes what was typed.
 */
#include "Arguments.h"

#include <cmath>
#include <cstdlib>

namespace {

// The whole text as a finite number, or throws with what was wrong.
float ParseNumber(const std::string& text, const std::string& context) {
  const char* begin = text.c_str();
  char* end = nullptr;
  float value = std::strtof(begin, &end);
  // strtof stops at the first character it cannot use, so "1.5x" leaves end before the x and is
  // refused. "inf", "nan" and an overflowing "1e99" are consumed whole and fail on isfinite
  // instead.
  if (text.empty() || end != begin + text.size() || !std::isfinite(value))
    throw UsageError("\"" + context + "\": \"" + text + "\" is not a number");
  return value;
}

int ParseSide(const std::string& text, const std::string& context) {
  // Digits only, so signs and a second "x" are refused; at most five of them, so atoi cannot
  // overflow.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 5)
    throw UsageError("size \"" + context + "\" must be WIDTHxHEIGHT, for example 640x360");
  int side = std::atoi(text.c_str());
  if (side < 1 || side > 16384) throw UsageError("size \"" + context + "\": each side must be between 1 and 16384");
  return side;
}

}  // namespace

Size ParseSize(const std::string& text) {
  size_t x = text.find_first_of("xX");
  if (x == std::string::npos) throw UsageError("size \"" + text + "\" must be WIDTHxHEIGHT, for example 640x360");
  return {ParseSide(text.substr(0, x), text), ParseSide(text.substr(x + 1), text)};
}

Setting ParseSetting(const std::string& text) {
  // With the last '=', "a=b=0.5" sets the parameter "a=b". Position 0 would mean an empty name.
  size_t equals = text.rfind('=');
  if (equals == std::string::npos || equals == 0)
    throw UsageError("--set \"" + text + "\" must be \"Name=value\" or \"Name=start:end\"");
  std::string name = text.substr(0, equals), value = text.substr(equals + 1);
  size_t colon = value.find(':');
  if (colon == std::string::npos) {
    float v = ParseNumber(value, text);
    return {name, v, v};
  }
  return {name, ParseNumber(value.substr(0, colon), text), ParseNumber(value.substr(colon + 1), text)};
}

float SettingValue(const Setting& setting, int frame, int frames) {
  // A single frame has no ramp to walk, and frames - 1 would divide by zero. With five frames,
  // frame 2 gives t = 0.5.
  if (frames <= 1) return setting.start;
  float t = static_cast<float>(frame) / static_cast<float>(frames - 1);
  return setting.start + (setting.end - setting.start) * t;
}
