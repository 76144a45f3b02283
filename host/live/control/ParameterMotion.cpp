/*
 * Limits incoming numbers to a parameter's range and interpolates between two values, one Step per
 * frame.
 */
#include "live/control/ParameterMotion.h"

#include <algorithm>

ControlValue ValueFor(FFUInt32 type, float sent, float min, float max) {
  if (type == FF_TYPE_BOOLEAN) return {sent > 0.5f ? 1.0f : 0.0f, false};
  float value = std::clamp(sent, min, max);
  return {value, value != sent};
}

bool GlidesByDefault(FFUInt32 type) { return type == FF_TYPE_STANDARD; }

void Motions::Start(FFUInt32 index, float from, float to, int frames) {
  Stop(index);
  // At least one frame, so Step never divides by zero.
  moving.push_back({index, from, to, 0, std::max(frames, 1)});
}

void Motions::Stop(FFUInt32 index) {
  moving.erase(std::remove_if(moving.begin(), moving.end(), [&](const Motion& m) { return m.index == index; }),
               moving.end());
}

// From 0 to 1 over 4 frames this sets 0.25, 0.5, 0.75 and then exactly 1. The callback must not
// call Start or Stop on the same object, as they change the vector being walked.
void Motions::Step(const std::function<void(FFUInt32 index, float value)>& set) {
  for (Motion& m : moving) {
    ++m.frame;
    set(m.index, m.frame == m.frames ? m.to : m.from + (m.to - m.from) * m.frame / m.frames);
  }
  moving.erase(std::remove_if(moving.begin(), moving.end(), [](const Motion& m) { return m.frame == m.frames; }),
               moving.end());
}
