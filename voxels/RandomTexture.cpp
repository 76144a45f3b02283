/*
 * Turns a seed into noise bytes; reseeding first makes the result independent of earlier draws.
 */
#include "RandomTexture.h"

#include "SeededGenerator.h"

namespace voxels {

void FillRandomTextureBytes(uint32_t seed, uint8_t* bytes) {
  SeededGenerator::Seed(seed);
  for (int i = 0; i < kRandomTextureBytes; ++i) bytes[i] = static_cast<uint8_t>(SeededGenerator::Next() & 0xFF);
}

}  // namespace voxels
