// TapTempo.h — a tempo from taps: the mean interval of the last taps, a new
// count started after a pause of more than two seconds.
//
//   TapTempo taps;
//   taps.Tap(0.0); taps.Tap(0.5);          // 120 beats per minute from the second tap on
#pragma once

#include <optional>
#include <vector>

class TapTempo {
 public:
  // A tap at this time (seconds on any steady clock): the tempo once two taps
  // are close enough together, else nothing.
  std::optional<double> Tap(double seconds);

 private:
  static constexpr size_t kTaps = 5;
  std::vector<double> taps;
};
