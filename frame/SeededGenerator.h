// SeededGenerator.h — the source of every random integer in the pack.
//
// s = s·214013 + 2531011 (mod 2^32) per draw, yielding bits 16..30 of the new s
// (0..32767). The state belongs to the calling thread within one plugin and
// starts at 1.
#pragma once

#include <cstdint>

namespace SeededGenerator {
void Seed(uint32_t seed);
int Next();
}  // namespace SeededGenerator
