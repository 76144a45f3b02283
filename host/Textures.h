// Textures.h — the host's side of a frame: input textures and the render target.
//
// An InputTexture's hardware size may exceed the picture (rounded up to powers
// of two by default), so effects must use only the Width × Height part.
// A RenderTarget is an RGBA8 framebuffer with a depth buffer; Read() returns
// its pixels bottom row first.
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
  RenderTarget(int width, int height);
  ~RenderTarget();
  RenderTarget(const RenderTarget&) = delete;
  RenderTarget& operator=(const RenderTarget&) = delete;

  GLuint Framebuffer() const { return framebuffer; }
  int Width() const { return width; }
  int Height() const { return height; }
  void Clear(Rgba colour = {0, 0, 0, 0});
  std::vector<Rgba> Read() const;
  void Read(uint8_t* rgba) const;

 private:
  int width, height;
  GLuint framebuffer = 0, colour = 0, depth = 0;
};

int NextPowerOfTwo(int n);
