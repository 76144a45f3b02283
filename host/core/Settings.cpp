/*
 * Turns setting text into a Setting and works out its value per frame. ParseSetting first
 * separates events from assignments, then moves an effect prefix out of the name, then tries the
 * value as numbers; FullName joins prefix and name again for messages.
 */
#include "core/Settings.h"

#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

// The whole text as a finite number, or nothing.
std::optional<float> Number(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  float value = std::strtof(begin, &end);
  // Empty text needs its own test, since strtof stops at its start and the end would match.
  // Overflow gives infinity and is refused too.
  if (text.empty() || end != begin + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

Setting ParseSetting(const std::string& text) {
  const size_t equals = text.rfind('='), at = text.rfind('@');
  Setting setting;
  std::string value;
  // At most nine digits after the '@' keep stoi within int; frame 0 is refused, as frames count
  // from 1.
  if (equals == std::string::npos && at != std::string::npos && at > 0 && at + 1 < text.size() &&
      text.find_first_not_of("0123456789", at + 1) == std::string::npos && text.size() - at <= 10 &&
      std::stoi(text.substr(at + 1)) > 0) {
    setting.name = text.substr(0, at);
    setting.eventFrame = std::stoi(text.substr(at + 1));
  } else if (equals == std::string::npos || equals == 0 || equals + 1 == text.size()) {
    throw UsageError("--set \"" + text + "\" must be \"Name=value\", \"Name=start:end\" or \"Name@FRAME\"");
  } else {
    setting.name = text.substr(0, equals);
    value = text.substr(equals + 1);
  }
  if (size_t colon = setting.name.find(':'); colon != std::string::npos) {
    setting.effect = setting.name.substr(0, colon);
    setting.name.erase(0, colon + 1);
  }
  setting.numeric = setting.eventFrame < 0;
  if (!setting.numeric) return setting;
  setting.text = value;
  const size_t colon = value.find(':');
  const std::string first = value.substr(0, colon), last = colon == std::string::npos ? first : value.substr(colon + 1);
  std::optional<float> start = Number(first), end = Number(last);
  // A plain "3" becomes 3 to 3; "1:" and "1:2:3" have no number after the first colon and stay
  // text.
  setting.numeric = start && end;
  if (setting.numeric) {
    setting.start = *start;
    setting.end = *end;
  }
  return setting;
}

void RequireNumbers(const Setting& s) {
  if (s.eventFrame >= 0) throw UsageError("\"" + FullName(s) + "@" + std::to_string(s.eventFrame) + "\" fires an event; a number is wanted");
  if (!s.numeric) throw UsageError("\"" + FullName(s) + "=" + s.text + "\": \"" + s.text + "\" is not a number");
}

std::string FullName(const Setting& setting) {
  return setting.effect.empty() ? setting.name : setting.effect + ":" + setting.name;
}

float SettingValue(const Setting& setting, int frame, int frames) {
  // A single frame would divide by zero below. With five frames, frame 2 of a ramp 0:1 gives 2 / 4
  // = 0.5.
  if (frames <= 1) return setting.start;
  float t = static_cast<float>(frame) / static_cast<float>(frames - 1);
  return setting.start + (setting.end - setting.start) * t;
}
