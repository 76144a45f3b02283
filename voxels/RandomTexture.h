// RandomTexture.h — the 256 × 256 RGB noise texture that displaces every point
// of the voxel array and every vertex of the multi-sphere's shells. Both effects
// use this one module, so the same seed gives the same noise in both.
//
//   std::vector<unsigned char> noise(voxels::kRandomTextureBytes);   // once, reused
//   voxels::FillRandomTextureBytes(seed, noise.data());              // when the seed changes
//   ...upload with glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 256, GL_RGB, GL_UNSIGNED_BYTE, noise)
//
// Contract: the bytes are texel (0,0) first, rows in order, R, G, B per texel.
// Each byte is the low 8 bits of one SeededGenerator draw after seeding it with
// seed, so the call leaves the calling thread's generator reseeded and advanced
// by kRandomTextureBytes draws. Nothing is allocated.
#pragma once

#include <cstdint>

namespace voxels {

constexpr int kRandomTextureSize = 256;  // texels per side
constexpr int kRandomTextureBytes = kRandomTextureSize * kRandomTextureSize * 3;  // 196,608

// Writes kRandomTextureBytes bytes. seed is the "Random sample" seed, 0..32767.
void FillRandomTextureBytes(uint32_t seed, uint8_t* bytes);

}  // namespace voxels
