/*
 * Creates the textures and framebuffers that pictures pass through, and fills, clears, copies and
 * reads them. Both classes take their sizes from TextureSizes and their sampling from
 * SampleAsInput. Storage may be larger than the picture, so uploads, copies and reads are limited
 * to the picture's own size. A current OpenGL context with GLEW initialised is needed throughout,
 * destructors included.
 */
#include "core/Textures.h"

void BindFramebuffer(GLuint framebuffer) {
  if (GLEW_VERSION_3_0)
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  else
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
}

void DrawAsTheHost(const RenderTarget& target) {
  const float triangle[6] = {0, 0, 1, 0, 0, 1};
  BindFramebuffer(target.Framebuffer());
  glEnableClientState(GL_VERTEX_ARRAY);
  // The vertices come from client memory: with a GL_ARRAY_BUFFER bound, this pointer would be
  // taken as an offset into it.
  glVertexPointer(2, GL_FLOAT, 0, triangle);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glDisableClientState(GL_VERTEX_ARRAY);
  BindFramebuffer(0);
  glFinish();
}

// 640 gives 1024, 512 stays 512, and zero or less gives 1.
int NextPowerOfTwo(int n) {
  int p = 1;
  while (p < n) p <<= 1;
  return p;
}

namespace {

// Every texture an effect receives, the input and a picture from the stage
// before, is sampled alike, so a plugin draws the same picture first or later
// in a chain: linear filtering, and edges clamped rather than repeated.
void SampleAsInput(GLuint texture) {
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
}

}  // namespace

FFGLTextureStruct TextureSizes(int width, int height, bool powerOfTwo) {
  FFGLTextureStruct sizes{};
  sizes.Width = width;
  sizes.Height = height;
  sizes.HardwareWidth = powerOfTwo ? NextPowerOfTwo(width) : width;
  sizes.HardwareHeight = powerOfTwo ? NextPowerOfTwo(height) : height;
  return sizes;
}

InputTexture::InputTexture(int width, int height, bool powerOfTwo) : info(TextureSizes(width, height, powerOfTwo)) {
  glGenTextures(1, &info.Handle);
  glBindTexture(GL_TEXTURE_2D, info.Handle);
  // Only storage is allocated: Upload writes the picture's part, and padding beyond it stays
  // undefined.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, info.HardwareWidth, info.HardwareHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               nullptr);
  SampleAsInput(info.Handle);
}

InputTexture::~InputTexture() { glDeleteTextures(1, &info.Handle); }

void InputTexture::Upload(const uint8_t* rgba) {
  glBindTexture(GL_TEXTURE_2D, info.Handle);
  // With an alignment of 8 left by other code, a row of 3 pixels, 12 bytes, would be read as 16.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, info.Width, info.Height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glBindTexture(GL_TEXTURE_2D, 0);
}

void InputTexture::Fill(Rgba colour) {
  std::vector<Rgba> pixels(static_cast<size_t>(info.Width) * info.Height, colour);
  Upload(reinterpret_cast<const uint8_t*>(pixels.data()));
}

RenderTarget::RenderTarget(int width, int height, bool powerOfTwo)
    : width(width), height(height), texture(TextureSizes(width, height, powerOfTwo)) {
  glGenTextures(1, &texture.Handle);
  glBindTexture(GL_TEXTURE_2D, texture.Handle);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.HardwareWidth, texture.HardwareHeight, 0, GL_RGBA,
               GL_UNSIGNED_BYTE, nullptr);
  SampleAsInput(texture.Handle);
  glGenRenderbuffersEXT(1, &depth);
  glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depth);
  // The depth buffer takes the padded size because EXT framebuffers require attachments of equal
  // dimensions.
  glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, texture.HardwareWidth, texture.HardwareHeight);
  glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
  glGenFramebuffersEXT(1, &framebuffer);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
  glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture.Handle, 0);
  glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, depth);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

RenderTarget::~RenderTarget() {
  glDeleteFramebuffersEXT(1, &framebuffer);
  glDeleteRenderbuffersEXT(1, &depth);
  glDeleteTextures(1, &texture.Handle);
}

// Leaves this framebuffer bound and the viewport on the picture, so a draw that follows lands
// there. glClear ignores the viewport, so padding is cleared as well.
void RenderTarget::Clear(Rgba c) {
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
  glViewport(0, 0, width, height);
  glClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glClearColor(0, 0, 0, 0);
}

// The picture's texture is attached to a temporary framebuffer for reading, while this target is
// bound for drawing. Afterwards framebuffer 0 is bound, not the one before the call.
void RenderTarget::CopyFrom(const FFGLTextureStruct& picture) {
  GLuint source = 0;
  glGenFramebuffersEXT(1, &source);
  glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, source);
  glFramebufferTexture2DEXT(GL_READ_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, picture.Handle, 0);
  glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, framebuffer);
  // Equal rectangles and GL_NEAREST keep each pixel exact; a picture of another size would be
  // scaled.
  glBlitFramebufferEXT(0, 0, picture.Width, picture.Height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  glDeleteFramebuffersEXT(1, &source);
}

// The caller's buffer must hold width × height × 4 bytes, 1,228,800 for 640 × 480. The framebuffer
// bound before is bound again, so a read can come between draws.
void RenderTarget::Read(uint8_t* rgba) const {
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(bound));
}

std::vector<Rgba> RenderTarget::Read() const {
  // The cast comes first so that the product is computed in size_t, not int.
  std::vector<Rgba> pixels(static_cast<size_t>(width) * height);
  Read(reinterpret_cast<uint8_t*>(pixels.data()));
  return pixels;
}
