// Textures.h — the host's side of a frame: input textures and the render target.
//
// An InputTexture's hardware size may exceed the picture (rounded up to powers
// of two by default, as hosts without non-power-of-two textures did, so tests
// see effects use only the Width × Height part); the command hands textures of
// the picture's exact size unless asked for padded ones.
// A RenderTarget is an RGBA8 framebuffer with a depth buffer, its colour a
// texture the next effect of a chain reads through Texture(); with powerOfTwo
// its storage is padded the same way and the picture fills the lower left.
// Read() returns the picture's pixels bottom row first. Both textures are
// sampled alike (linear, clamped to the edge), so an effect sees the same
// picture from the input as from the stage before it.
#pragma once

#include <GL/glew.h>

#include <cstdint>
#include <vector>

#include "FFGL.h"

struct Rgba {
  uint8_t r, g, b, a;
};

class InputTexture {
 public:
  InputTexture(int width, int height, bool powerOfTwo = true);
  ~InputTexture();
  InputTexture(const InputTexture&) = delete;
  InputTexture& operator=(const InputTexture&) = delete;

  // rgba holds Width × Height pixels, bottom row first.
  void Upload(const uint8_t* rgba);
  void Fill(Rgba colour);
  FFGLTextureStruct* Struct() { return &info; }

 private:
  FFGLTextureStruct info{};
};

class RenderTarget {
 public:
  RenderTarget(int width, int height, bool powerOfTwo = false);
  ~RenderTarget();
  RenderTarget(const RenderTarget&) = delete;
  RenderTarget& operator=(const RenderTarget&) = delete;

  GLuint Framebuffer() const { return framebuffer; }
  FFGLTextureStruct* Texture() { return &texture; }
  int Width() const { return width; }
  int Height() const { return height; }
  void Clear(Rgba colour = {0, 0, 0, 0});
  // The picture of a texture of this target's size, pixel for pixel (its
  // Width × Height part when its storage is padded).
  void CopyFrom(const FFGLTextureStruct& picture);
  std::vector<Rgba> Read() const;
  void Read(uint8_t* rgba) const;

 private:
  int width, height;
  FFGLTextureStruct texture{};  // the colour attachment
  GLuint framebuffer = 0, depth = 0;
};

// Binds a framebuffer for drawing and reading: the core call where the context
// has OpenGL 3.0 (a core-profile context has no EXT calls), else the EXT one.
void BindFramebuffer(GLuint framebuffer);

// One small draw of the host's own into target, with OpenGL at its defaults
// (compatibility profile): Mesa keeps what the last draw used (a plugin's
// 30 MB buffer, its history texture) until the next draw, released instance or
// not, as a host's next frame lets it go. Measure memory after this.
void DrawAsTheHost(const RenderTarget& target);

int NextPowerOfTwo(int n);
// A texture's description: the picture's size and, with powerOfTwo, the sizes
// rounded up for its storage.
FFGLTextureStruct TextureSizes(int width, int height, bool powerOfTwo);
