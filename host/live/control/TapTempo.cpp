/*
 * Divides the number of intervals by the time they span; clearing on non-increasing times keeps
 * that span above zero.
 */
#include "live/control/TapTempo.h"

std::optional<double> TapTempo::Tap(double seconds) {
  if (!taps.empty() && (seconds - taps.back() > 2 || seconds <= taps.back())) taps.clear();
  taps.push_back(seconds);
  if (taps.size() > kTaps) taps.erase(taps.begin());
  if (taps.size() < 2) return std::nullopt;
  return 60 * static_cast<double>(taps.size() - 1) / (taps.back() - taps.front());
}
