/*
 * Steps a per-thread linear congruential generator whose sequence Seed restarts.
 */
#include "SeededGenerator.h"

namespace {
thread_local uint32_t state = 1;
}

void SeededGenerator::Seed(uint32_t seed) { state = seed; }

int SeededGenerator::Next() {
  // From state 1 the sum is 2745024, so the first draw is 41.
  state = state * 214013u + 2531011u;
  return static_cast<int>((state >> 16) & 0x7FFF);
}
