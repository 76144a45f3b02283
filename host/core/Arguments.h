// Arguments.h — the pure parts of the stargarden command line: picture sizes
// ("640x360") and parameter settings ("Name=value" or a ramp "Name=start:end").
// Bad text throws UsageError with a message that quotes it.
#pragma once

#include <stdexcept>
#include <string>

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Size {
  int width, height;
};

// "WxH" with both sides between 1 and 16384.
Size ParseSize(const std::string& text);

// One --set: the exact parameter name as the host shows it, and the value at
// the first and the last frame (equal unless a ramp was given).
struct Setting {
  std::string name;
  float start, end;
};

// Splits at the last '=', so names may hold anything but the value is a number
// or two numbers joined by ':'.
Setting ParseSetting(const std::string& text);

// The setting's value at frame (0-based) of frames: linear from start to end.
float SettingValue(const Setting& setting, int frame, int frames);
