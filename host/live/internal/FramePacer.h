// FramePacer.h — the live window's pace: files and the pattern play at their
// own frame rate (paused too), a camera paces itself, scripted runs (--frames)
// go flat out. A late frame moves the schedule, not the frames after it. It
// keeps the rates the panel shows: frames per second and the effects' time
// per frame, each a running mean.
//
//   FramePacer pacer(30, true);
//   pacer.Drew(start);   // after the chain's frame, from when it began
//   pacer.Shown();       // after the window shows a frame: waits until the next is due
#pragma once

#include <chrono>

class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;
  FramePacer(double fps, bool paced);

  void Drew(Clock::time_point start);
  void Shown();
  double ShownFps() const { return shownFps; }
  double EffectMs() const { return effectMs; }

 private:
  double fps;
  bool paced;
  double shownFps = 0, effectMs = 0;
  Clock::time_point due, lastFrame;  // when the next frame is to be shown; the last shown
};

double Seconds(FramePacer::Clock::duration d);
