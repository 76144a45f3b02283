// RandomTexture.h — the 256 × 256 RGB noise texture that displaces every point
// of the voxel array and every vertex of the multi-sphere's shells. Both effects
// use this one module, so the same seed gives the same noise in both.
//
//   std::vector<unsigned char> noise(noise::kRandomTextureBytes);   // once, reused
//   noise::FillRandomTextureBytes(seed, noise.data());              // when the seed changes
//   ...upload with glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 256, GL_RGB, GL_UNSIGNED_BYTE, noise)
//
// The GL side is the RandomTexture class, which does exactly that upload when
// its dirty flag is set. The owner keeps the noise buffer (the voxel array from
// InitGL to DeInitGL, the multi-sphere for its whole life) and says which unit
// is active while the texture is bound: the voxel array leaves the active unit
// alone, the multi-sphere selects unit 1 before and unit 0 after.
//
//   texture.Create(noise::ActiveUnit::kLeave);                       // InitGL: marks it dirty
//   texture.Regenerate(seed, noise, noise::ActiveUnit::kLeave);      // each frame; uploads only when dirty
//   glActiveTexture(GL_TEXTURE1); glBindTexture(GL_TEXTURE_2D, texture.name);  // "randTexture" = 1
//   texture.Delete();                                                 // DeInitGL
//
// Contract: the bytes are texel (0,0) first, rows in order, R, G, B per texel.
// Each byte is the low 8 bits of one SeededGenerator draw after seeding it with
// seed, so the call leaves the calling thread's generator reseeded and advanced
// by kRandomTextureBytes draws. Nothing is allocated.
#pragma once

#include <GL/glew.h>

#include <cstdint>

namespace noise {

constexpr int kRandomTextureSize = 256;  // texels per side
constexpr int kRandomTextureBytes = kRandomTextureSize * kRandomTextureSize * 3;  // 196,608

// Writes kRandomTextureBytes bytes. seed is the "Random sample" seed, 0..32767.
void FillRandomTextureBytes(uint32_t seed, uint8_t* bytes);

// Which texture unit is active while the texture is created or regenerated.
enum class ActiveUnit {
  kLeave,         // whatever unit is active
  kUnit1ThenUnit0,  // unit 1 selected before, unit 0 after
};

// The texture on the GL side: 256 × 256 GL_RGB8, nearest filtering, repeating
// in S and T, drawn from texture unit 1.
class RandomTexture {
 public:
  // Makes the texture (no data yet), leaves texture 0 bound and marks it dirty.
  void Create(ActiveUnit unit);
  void MarkDirty() { dirty = true; }
  // Only when dirty: fills bytes (kRandomTextureBytes) from seed, uploads them
  // with glTexSubImage2D, binds texture 0 and clears the flag.
  void Regenerate(uint32_t seed, uint8_t* bytes, ActiveUnit unit);
  // Deletes the texture if Create made one.
  void Delete();

  GLuint name = 0;
  bool dirty = false;
};

}  // namespace noise
