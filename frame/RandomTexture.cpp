/*
 * Fills a noise texture from a seed and uploads it only when marked dirty. Create allocates the
 * storage and sets the flag; Regenerate then fills the caller's buffer and sends it. Both bind
 * through UnitScope, whose destructor restores the selection on return.
 */
#include "RandomTexture.h"

#include "SeededGenerator.h"

namespace noise {

void FillRandomTextureBytes(uint32_t seed, uint8_t* bytes) {
  SeededGenerator::Seed(seed);
  for (int i = 0; i < kRandomTextureBytes; ++i) bytes[i] = static_cast<uint8_t>(SeededGenerator::Next() & 0xFF);
}

}  // namespace noise

namespace noise {

namespace {

// Binds the texture on the unit the owner asks for, and undoes the selection.
class UnitScope {
 public:
  UnitScope(ActiveUnit unit, GLuint texture) : unit(unit) {
    if (unit == ActiveUnit::kUnit1ThenUnit0) glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, texture);
  }
  ~UnitScope() {
    // Unbinds before switching units, so the binding is cleared on the unit where it was made.
    glBindTexture(GL_TEXTURE_2D, 0);
    if (unit == ActiveUnit::kUnit1ThenUnit0) glActiveTexture(GL_TEXTURE0);
  }

 private:
  ActiveUnit unit;
};

}  // namespace

void RandomTexture::Create(ActiveUnit unit) {
  glGenTextures(1, &name);
  UnitScope bound(unit, name);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, kRandomTextureSize, kRandomTextureSize, 0, GL_RGB, GL_UNSIGNED_BYTE,
               nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // GL's default minifying filter needs mipmaps, and with only level 0 present the texture would
  // be incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  dirty = true;
}

void RandomTexture::Regenerate(uint32_t seed, uint8_t* bytes, ActiveUnit unit) {
  // A missing texture or buffer leaves dirty set, so a later call still uploads.
  if (!dirty || !name || !bytes) return;
  UnitScope bound(unit, name);
  FillRandomTextureBytes(seed, bytes);
  // Rows of 768 bytes: the default unpack alignment of 4 fits them.
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kRandomTextureSize, kRandomTextureSize, GL_RGB, GL_UNSIGNED_BYTE, bytes);
  dirty = false;
}

void RandomTexture::Delete() {
  if (name) glDeleteTextures(1, &name);
  // Makes a repeated Delete harmless and stops Regenerate until Create runs again.
  name = 0;
}

}  // namespace noise
