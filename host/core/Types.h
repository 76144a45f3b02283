// Types.h — what every part of the host shares: the error for something the
// user asked wrongly, a picture size, and one parameter setting.
#pragma once

#include <stdexcept>
#include <string>

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Size {
  int width, height;
};

// One parameter set by the host: the value at the first and the last frame
// (equal unless it ramps), for the parameter of that exact name (trailing
// spaces aside). effect names the effect of a chain it is for, by short name
// ("tunnel"), plugin file without extension ("QZTunnel") or position ("2");
// empty, it goes to the first effect that has the parameter.
struct Setting {
  std::string effect;
  std::string name;
  float start, end;
};
