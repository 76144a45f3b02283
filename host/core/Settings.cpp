#include "Settings.h"

#include <cmath>
#include <cstdlib>

namespace {

// The whole text as a finite number, or throws with what was wrong.
float ParseNumber(const std::string& text, const std::string& context) {
  const char* begin = text.c_str();
  char* end = nullptr;
  float value = std::strtof(begin, &end);
  if (text.empty() || end != begin + text.size() || !std::isfinite(value))
    throw UsageError("\"" + context + "\": \"" + text + "\" is not a number");
  return value;
}

}  // namespace

Setting ParseSetting(const std::string& text) {
  size_t equals = text.rfind('=');
  if (equals == std::string::npos || equals == 0)
    throw UsageError("--set \"" + text + "\" must be \"Name=value\" or \"Name=start:end\"");
  std::string name = text.substr(0, equals), value = text.substr(equals + 1), effect;
  if (size_t colon = name.find(':'); colon != std::string::npos) {
    effect = name.substr(0, colon);
    name.erase(0, colon + 1);
  }
  size_t colon = value.find(':');
  if (colon == std::string::npos) {
    float v = ParseNumber(value, text);
    return {effect, name, v, v};
  }
  return {effect, name, ParseNumber(value.substr(0, colon), text), ParseNumber(value.substr(colon + 1), text)};
}

std::string FullName(const Setting& setting) {
  return setting.effect.empty() ? setting.name : setting.effect + ":" + setting.name;
}

float SettingValue(const Setting& setting, int frame, int frames) {
  if (frames <= 1) return setting.start;
  float t = static_cast<float>(frame) / static_cast<float>(frames - 1);
  return setting.start + (setting.end - setting.start) * t;
}
