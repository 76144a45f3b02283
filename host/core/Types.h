// Types.h — what every part of the host shares: the error for something the
// user asked wrongly, a picture size, and one parameter setting.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Size {
  int width, height;
};

// One parameter set by the host: the value at the first and the last frame
// (equal unless it ramps), for the parameter of that exact name (trailing
// spaces aside). effect names the effect of a chain it is for, by short name
// ("tunnel"), plugin file with or without extension ("QZTunnel") or position
// ("2"); empty, it goes to the first effect that has the parameter.
// A value that is not a number (an option's element, a text, a colour) stays
// as written in text, numeric false; an event fired at a frame (from 1) has eventFrame.
struct Setting {
  Setting() = default;
  Setting(std::string effect, std::string name, float start, float end)
      : effect(std::move(effect)), name(std::move(name)), start(start), end(end) {}

  std::string effect;
  std::string name;
  float start = 0, end = 0;
  std::string text;
  bool numeric = true;
  int eventFrame = -1;
};
