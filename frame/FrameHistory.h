// FrameHistory.h — the recent input frames as the depth slices of one 3D texture.
//
// Each frame the host's input is copied into slice writeIndex (CaptureInput, or
// BlitInput for the box array); the effect samples the texture with r =
// SliceCoordinate(writeIndex) − k/depth to show the frame k frames old (r wraps:
// GL_TEXTURE_WRAP_R is GL_REPEAT); AdvanceWriteIndex moves on while the
// effect's history mode is on. Texels are GL_RGB5_A1 and start transparent black.
//
//   history.CreateHistory(512, 256, 128, GL_LINEAR, GL_MIRRORED_REPEAT);  // InitGL
//   history.CaptureInput(*frame, /*flush=*/false);                        // each frame
//   ...draw...
//   if (mode != 0) history.AdvanceWriteIndex();
//
// The history releases its GL objects when it is destroyed with its effect,
// with the framebuffer calls its names were made with (EXT here, the core ones
// when CorePass made them): no DeInitGL need name it.
#pragma once

#include <GL/glew.h>

#include "FFGL.h"
#include "FramebufferCalls.h"

// Whether a frame carries the one input texture every effect draws from.
inline bool HasInputTexture(const ProcessOpenGLStruct& frame) {
  return frame.numInputTextures >= 1 && frame.inputTextures && frame.inputTextures[0];
}

// The part of a host texture that holds the picture: Width/HardwareWidth by
// Height/HardwareHeight.
struct TexExtent {
  double s, t;
};
TexExtent TexCoordExtent(const FFGLTextureStruct& texture);

// Draws the host texture over a width × height viewport with the fixed-function
// pipeline on the active unit; leaves GL_TEXTURE_2D enabled, depth test and
// blending off, both matrices changed (modelview selected) and texture 0 bound.
void DrawInputQuad(const FFGLTextureStruct& texture, int width, int height, bool flush);

class FrameHistory {
 public:
  static constexpr GLuint kNone = ~0u;

  FrameHistory() = default;
  ~FrameHistory() { ReleaseHistory(); }
  FrameHistory(const FrameHistory&) = delete;
  FrameHistory& operator=(const FrameHistory&) = delete;

  // Makes the framebuffer(s) and the all-zero texture. wrapST 0 leaves S and T
  // unset. False when the zero image cannot be allocated (nothing is uploaded
  // then, so no slice ever holds undefined texels).
  bool CreateHistory(int width, int height, int depth, GLint filter, GLint wrapST, bool withReadFramebuffer = false);
  // CreateHistory in two steps, for a history re-shaped on the same names:
  // GenerateNames once, then ShapeHistory each time, which replaces the image
  // (every slice transparent black again) and can leave slice 0 attached.
  void GenerateNames(bool withReadFramebuffer = false);
  bool ShapeHistory(int width, int height, int depth, GLint filter, GLint wrapST, bool attachSliceZero);
  // The texture part of ShapeHistory: the all-zero image and its filters and
  // wraps, with no framebuffer call (the core-profile pass makes its own).
  bool AllocateImage(int width, int height, int depth, GLint filter, GLint wrapST);
  // Draws the input into slice writeIndex; the framebuffer bound on entry is
  // bound again and the viewport restored. flushBeforePop flushes once more
  // after the quad, before the viewport is restored. Without attachSlice the
  // quad goes into the slice already attached (slice 0 after ShapeHistory).
  void CaptureInput(const ProcessOpenGLStruct& frame, bool flush, bool flushBeforePop = false,
                    bool attachSlice = true);
  // Blits the input into slice writeIndex and leaves HostFBO bound. Without the
  // blit entry point it captures with the quad instead.
  void BlitInput(const ProcessOpenGLStruct& frame);
  float SliceCoordinate(int z) const { return static_cast<float>(z) / depth + halfSlice; }
  void AdvanceWriteIndex() { writeIndex = writeIndex + 1 == depth ? 0 : writeIndex + 1; }
  void ReleaseHistory();

  GLuint framebuffer = kNone;
  GLuint texture = kNone;
  int depth = 1;
  int width = 1024;
  int height = 1024;
  float halfSlice = 0.0f;
  int writeIndex = 0;
  GLuint readFramebuffer = kNone;
  FramebufferApi api = FramebufferApi::kExt;  // what the framebuffers were made with

 private:
  void AttachWriteSlice();
};
