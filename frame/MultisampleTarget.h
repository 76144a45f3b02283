// MultisampleTarget.h — the offscreen multisampled framebuffer behind "Smooth edges".
//
//   target.EnsureSize(viewport.width, viewport.height); target.BeginRender(); glClear(...);
//   ...draw...
//   target.ResolveInto(frame->HostFBO, viewport.x, viewport.y);
//
// VideoPass does this for the effects. The allocation follows the host's viewport and is kept across frames and across
// switching "Smooth edges" off and on, until the target is destroyed with its effect (DeInitGL leaves it). Only
// a target that has drawn holds GL objects, so destroying one that never did (the prototype instance, which has
// no context) makes no GL call.
#pragma once

#include <GL/glew.h>

class MultisampleTarget {
 public:
  MultisampleTarget() = default;
  ~MultisampleTarget() { ReleaseTarget(); }
  MultisampleTarget(const MultisampleTarget&) = delete;
  MultisampleTarget& operator=(const MultisampleTarget&) = delete;

  // False when the driver lacks multisampled renderbuffers or the framebuffer
  // blit; effects then draw straight into the host's framebuffer.
  static bool Usable();

  void SetSamples(int n) { samples = n; }
  void EnsureSize(int w, int h);
  // Binds the target and sets the viewport to its size.
  void BeginRender();
  // Resolves the colour samples into host at (x, y) and leaves host bound.
  void ResolveInto(GLuint host, int x, int y);
  void ReleaseTarget();

  int samples = 4;
  int width = 0;
  int height = 0;
  GLuint framebuffer = 0;
  GLuint colorRenderbuffer = ~0u;
  GLuint depthRenderbuffer = ~0u;
};
