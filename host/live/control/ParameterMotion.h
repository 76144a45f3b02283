// ParameterMotion.h — values from controllers on their way to a parameter:
// kept to what the parameter takes, and moved there at once, as a ramp over
// given frames, or as a glide over a few frames (a stepped 7-bit controller
// then moves a parameter smoothly).
//
//   Motions motions;
//   motions.Start(index, from, to, 30);                  // 30 frames from now on
//   motions.Step([&](FFUInt32 i, float v) { … });        // once per frame
#pragma once

#include <functional>
#include <vector>

#include "FFGL.h"

// What a controller's number becomes for a parameter of this type: a switch
// is on above 0.5; any other value is kept within the parameter's range, 0..1
// unless a 2.x plugin gives another (clamped says whether it had to be).
struct ControlValue {
  float value;
  bool clamped;
};
ControlValue ValueFor(FFUInt32 type, float sent, float min = 0, float max = 1);

// Glides suit continuous parameters, never switches or choices between options.
bool GlidesByDefault(FFUInt32 type);
constexpr int kGlideFrames = 4;

class Motions {
 public:
  // From `from` to `to`, reaching it at the frames-th Step (1 or less: at the
  // next); replaces any motion of the same parameter.
  void Start(FFUInt32 index, float from, float to, int frames);
  void Stop(FFUInt32 index);
  void Clear() { moving.clear(); }
  // One frame further: the value of every moving parameter, those arrived then dropped.
  void Step(const std::function<void(FFUInt32 index, float value)>& set);

 private:
  struct Motion {
    FFUInt32 index;
    float from, to;
    int frame, frames;
  };
  std::vector<Motion> moving;
};
