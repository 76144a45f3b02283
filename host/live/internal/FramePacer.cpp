/*
 * Keeps two running means of frame timing and sleeps the calling thread until the next frame is
 * due.
 */
#include "live/internal/FramePacer.h"

#include <algorithm>
#include <thread>

double Seconds(FramePacer::Clock::duration d) { return std::chrono::duration<double>(d).count(); }

FramePacer::FramePacer(double fps, bool paced) : fps(fps), paced(paced), due(Clock::now()), lastFrame(due) {}

void FramePacer::Drew(Clock::time_point start) {
  effectMs = 0.9 * effectMs + 0.1 * 1000 * Seconds(Clock::now() - start);
}

void FramePacer::Shown() {
  const Clock::time_point now = Clock::now();
  shownFps = 0.9 * shownFps + 0.1 / std::max(Seconds(now - lastFrame), 1e-6);
  lastFrame = now;
  if (!paced) return;
  // At 25 fps, with due at 0 ms and now at 55 ms, the next due time is 55 and not 40, so no burst
  // of frames makes up the delay.
  due = std::max(due + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1 / fps)), now);
  std::this_thread::sleep_until(due);
}
