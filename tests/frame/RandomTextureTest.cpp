// The noise bytes of the random texture: known first texels, and the whole
// buffer against an independent generator.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "RandomTexture.h"
#include "SeededGenerator.h"

namespace {

using namespace noise;

// The noise with a sentinel byte after it, filled from a disturbed generator so
// that only the reseeding inside the fill can make it right.
std::vector<uint8_t> Noise(uint32_t seed) {
  for (int i = 0; i < 7; ++i) SeededGenerator::Next();
  std::vector<uint8_t> bytes(kRandomTextureBytes + 1, 0xA5);
  FillRandomTextureBytes(seed, bytes.data());
  EXPECT_EQ(bytes.back(), 0xA5) << "wrote past the texture";
  bytes.pop_back();
  return bytes;
}

TEST(RandomTexture, FirstTexelOfKnownSeeds) {
  struct Case {
    uint32_t seed;
    uint8_t r, g, b;
  };
  for (const Case& c : {Case{1, 41, 35, 190}, Case{0, 38, 39, 246}}) {
    const auto bytes = Noise(c.seed);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 3), (std::vector<uint8_t>{c.r, c.g, c.b}))
        << "seed " << c.seed;
  }
}

TEST(RandomTexture, EveryByteIsTheLowByteOfOneDraw) {
  EXPECT_EQ(kRandomTextureBytes, 196608);
  for (uint32_t seed : {0u, 12345u, 32767u}) {
    const auto bytes = Noise(seed);
    uint32_t s = seed;  // s·214013 + 2531011, bits 16..30
    int mismatches = 0;
    for (uint8_t byte : bytes) {
      s = s * 214013u + 2531011u;
      mismatches += byte != ((s >> 16) & 0xFF);
    }
    EXPECT_EQ(mismatches, 0) << "seed " << seed;
  }
}

}  // namespace
