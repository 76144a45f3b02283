// VideoPass.h — what every effect's frame does around its own drawing.
//
//   FFResult QZTunnel::ProcessOpenGL(ProcessOpenGLStruct* frame) {
//     if (!HasInputTexture(*frame)) return FF_FAIL;   // changes nothing
//     VideoPass pass(*frame, {&history, Capture::kQuadFlushed, &multisample, smoothEdges, Flush::kAfterResolve});
//     ...the effect's own drawing...
//     return FF_SUCCESS;
//   }
//
// On entry the pass reads the host's viewport, copies the input into the
// history's write slice the way the effect asks, and with "Smooth edges" binds
// the multisample target at the viewport's size and clears it. On exit every
// state any effect of the pack changes is back at its OpenGL default, the
// target is resolved into the host's viewport of HostFBO, and HostFBO and the
// viewport are bound again, so the next plugin of a host's chain finds OpenGL
// as the FFGL rule for plugins promises it.
#pragma once

#include <GL/glew.h>

#include "FFGL.h"
#include "FrameHistory.h"
#include "MultisampleTarget.h"

// How the input reaches the history's write slice. A new effect chooses kQuad
// (kNone without a history) and Flush::kNone. The others keep the pack's older
// effects exactly as they always drew: the flushes are where those effects
// always flushed (they change no pixel, only when the driver starts the work),
// the box array copies its input with a framebuffer blit rather than a quad
// (its pixels depend on that copy), and the fountain's unfrozen one-slice
// history keeps its slice attached between frames.
enum class Capture {
  kNone,         // the effect keeps no history
  kQuad,         // drawn as a textured quad
  kQuadFlushed,  // drawn as a quad and flushed before the texture is unbound (tunnel)
  kQuadFlushedTwice,  // ... and flushed again before the viewport is restored (voxel array)
  kQuadAttached,  // drawn as a quad into the slice left attached (the fountain's one-slice history)
  kBlit,         // blitted through a read framebuffer, HostFBO bound afterwards (box array)
};

// Where the frame's glFlush goes, if anywhere: kNone for a new effect;
// kBeforeResolve is the box array's, kAfterResolve the tunnel's.
enum class Flush { kNone, kBeforeResolve, kAfterResolve };

struct PassSetup {
  FrameHistory* history = nullptr;
  Capture capture = Capture::kNone;
  MultisampleTarget* target = nullptr;  // null in effects without "Smooth edges"
  bool smoothEdges = false;
  Flush flush = Flush::kNone;
};

class VideoPass {
 public:
  VideoPass(const ProcessOpenGLStruct& frame, const PassSetup& setup);
  ~VideoPass();
  VideoPass(const VideoPass&) = delete;
  VideoPass& operator=(const VideoPass&) = delete;

  // Whether the frame draws into the multisample target.
  bool Multisampled() const { return target != nullptr; }
  int ViewportWidth() const { return viewport[2]; }
  int ViewportHeight() const { return viewport[3]; }

 private:
  GLuint hostFramebuffer;
  GLint viewport[4] = {};
  MultisampleTarget* target = nullptr;
  Flush flush;
};

// Puts back to its OpenGL default every state the pack's effects change in a
// frame: matrices, texture units 0 and 1, program, buffers, client arrays,
// blending, depth test, culling, hints, point and line settings, polygon mode.
void RestoreGlDefaults();
