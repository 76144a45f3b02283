/*
 * Keeps recent input frames in a 3D texture by rendering or blitting the host's picture into the
 * slice at writeIndex. GenerateNames must come first, then ShapeHistory to give the texture an
 * image, and only then a capture. Each path binds the history's framebuffer for its own work and
 * hands a host framebuffer back at the end. Capturing leaves writeIndex alone; the caller advances
 * it.
 */
#include "FrameHistory.h"

#include <cstdlib>

// A 640 × 480 picture in a 1024 × 512 texture gives s = 0.625 and t = 0.9375; sampling beyond that
// would show padding.
TexExtent TexCoordExtent(const FFGLTextureStruct& texture) {
  return {static_cast<double>(texture.Width) / texture.HardwareWidth,
          static_cast<double>(texture.Height) / texture.HardwareHeight};
}

void DrawInputQuad(const FFGLTextureStruct& texture, int width, int height, bool flush) {
  TexExtent extent = TexCoordExtent(texture);
  const float s = static_cast<float>(extent.s), t = static_cast<float>(extent.t);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture.Handle);
  // Filters and wraps are state of the texture object, so they stay with the host's texture after
  // it is unbound.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // One unit per pixel, so the quad's corners at width and height meet the viewport's edges.
  glOrtho(0, width, 0, height, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  // White leaves the texels' colours unchanged under GL's default modulate environment.
  glColor4f(1, 1, 1, 1);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0), glVertex2f(0, 0);
  glTexCoord2f(s, 0), glVertex2f(width, 0);
  glTexCoord2f(s, t), glVertex2f(width, height);
  glTexCoord2f(0, t), glVertex2f(0, height);
  glEnd();
  if (flush) glFlush();
  glBindTexture(GL_TEXTURE_2D, 0);
}

bool FrameHistory::CreateHistory(int w, int h, int d, GLint filter, GLint wrapST, bool withReadFramebuffer) {
  GenerateNames(withReadFramebuffer);
  return ShapeHistory(w, h, d, filter, wrapST, false);
}

void FrameHistory::GenerateNames(bool withReadFramebuffer) {
  api = FramebufferApi::kExt;
  if (withReadFramebuffer) glGenFramebuffersEXT(1, &readFramebuffer);
  glGenFramebuffersEXT(1, &framebuffer);
  glGenTextures(1, &texture);
}

bool FrameHistory::ShapeHistory(int w, int h, int d, GLint filter, GLint wrapST, bool attachSliceZero) {
  // The host's framebuffers stay bound when it instantiates the effect or sets a parameter.
  GLint drawBinding = 0, readBinding = 0;
  // Draw and read bindings are saved apart because binding GL_FRAMEBUFFER replaces both, and the
  // host may have two different ones.
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING_EXT, &drawBinding);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING_EXT, &readBinding);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
  const bool allocated = AllocateImage(w, h, d, filter, wrapST);
  if (allocated && attachSliceZero)
    glFramebufferTexture3DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_3D, texture, 0, 0);
  glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, static_cast<GLuint>(drawBinding));
  glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, static_cast<GLuint>(readBinding));
  return allocated;
}

bool FrameHistory::AllocateImage(int w, int h, int d, GLint filter, GLint wrapST) {
  glBindTexture(GL_TEXTURE_3D, texture);
  // Without an image the fields keep describing the one the texture has.
  void* zeros = calloc(static_cast<size_t>(w) * h * d, 2);
  if (zeros) {
    width = w;
    height = h;
    depth = d;
    halfSlice = static_cast<float>(1.0 / depth / 2.0);
    glTexImage3D(GL_TEXTURE_3D, 0, GL_RGB5_A1, w, h, d, 0, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, zeros);
    free(zeros);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, filter);
    if (wrapST) {
      glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, wrapST);
      glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, wrapST);
    }
    // Lets a coordinate below 0 reach the last slices: with writeIndex 0 and depth 128, one frame
    // back is 1/256 − 1/128 = −1/256, which wraps to 255/256, the centre of slice 127.
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_REPEAT);
  }
  glBindTexture(GL_TEXTURE_3D, 0);
  return zeros != nullptr;
}

void FrameHistory::AttachWriteSlice() {
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
  glFramebufferTexture3DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_3D, texture, 0, writeIndex);
}

void FrameHistory::CaptureInput(const ProcessOpenGLStruct& frame, bool flush, bool flushBeforePop,
                                bool attachSlice) {
  GLint saved = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &saved);
  if (attachSlice)
    AttachWriteSlice();
  else
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
  // Draw and read buffer choices belong to the bound framebuffer object, so they must follow the
  // bind; made earlier, they would change the host's framebuffer.
  glDrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
  glReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
  glPushAttrib(GL_VIEWPORT_BIT);
  glViewport(0, 0, width, height);
  DrawInputQuad(*frame.inputTextures[0], width, height, flush);
  if (flushBeforePop) glFlush();
  glPopAttrib();
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(saved));
}

// Needs a history made with withReadFramebuffer, since the input texture is attached to that
// second framebuffer as the blit's source.
void FrameHistory::BlitInput(const ProcessOpenGLStruct& frame) {
  // GLEW leaves the pointer null where the extension is missing.
  if (!glBlitFramebufferEXT) {
    CaptureInput(frame, false);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frame.HostFBO);
    return;
  }
  const FFGLTextureStruct& input = *frame.inputTextures[0];
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, readFramebuffer);
  // Must happen before AttachWriteSlice, which binds the other framebuffer and would receive this
  // attachment instead.
  glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, input.Handle, 0);
  AttachWriteSlice();
  glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, readFramebuffer);
  glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, framebuffer);
  // The source rectangle stops at Width × Height, leaving out the padding of a larger hardware
  // texture; linear filtering scales it to the slice.
  glBlitFramebufferEXT(0, 0, input.Width, input.Height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, 0);
  glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, 0);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frame.HostFBO);
}

// Safe to repeat: released names return to kNone and are skipped next time. The GL context that
// owns them must be current.
void FrameHistory::ReleaseHistory() {
  const FramebufferCalls gl = FramebufferCallsOf(api);
  if (texture != kNone) glDeleteTextures(1, &texture);
  if (framebuffer != kNone) gl.deleteFramebuffers(1, &framebuffer);
  if (readFramebuffer != kNone) gl.deleteFramebuffers(1, &readFramebuffer);
  texture = framebuffer = readFramebuffer = kNone;
}
