/*
 * Counts losses in a sliding window; the third within it refuses a restart.
 */
#include "render/CrashWatch.h"

bool CrashWatch::Lost(double seconds) {
  losses.push_back(seconds);
  while (seconds - losses.front() >= kWindowSeconds) losses.pop_front();
  return static_cast<int>(losses.size()) < kLosses;
}
