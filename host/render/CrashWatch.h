// CrashWatch.h — whether an isolated plugin that was lost (it crashed or hung)
// is restarted at once: yes, unless this is its third loss within a minute;
// then it stays bypassed until restarted by hand.
//
//   if (watch.Lost(now)) Restart(link);      // seconds on any steady clock
//   watch.Reset();                           // restarted by hand: the count starts again
#pragma once

#include <deque>

class CrashWatch {
 public:
  static constexpr int kLosses = 3;
  static constexpr double kWindowSeconds = 60;

  // Counts a loss at this time; true when the plugin may be restarted.
  bool Lost(double seconds);
  void Reset() { losses.clear(); }

 private:
  std::deque<double> losses;  // the times of the losses within the window
};
