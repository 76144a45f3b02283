// MultisampleTarget.h — the offscreen multisampled framebuffer behind "Smooth edges".
//
//   target.EnsureSize(viewport.width, viewport.height, api); target.BeginRender(); glClear(...);
//   ...draw...
//   target.ResolveInto(frame->HostFBO, viewport.x, viewport.y);
//
// VideoPass does this for the 1.5 forms with EXT_framebuffer_object's calls,
// CoreVideoPass for the 2.1 forms with the core ones (FramebufferCalls.h). The
// allocation follows the host's viewport and is kept across frames and across
// switching "Smooth edges" off and on, until the target is destroyed with its
// effect, which releases it with the calls it was made with: no DeInitGL need
// name it. Only a target that has drawn holds GL objects, so destroying one that
// never did (the prototype instance, which has no context) makes no GL call.
#pragma once

#include <GL/glew.h>

#include "FramebufferCalls.h"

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
  // Makes the target at w × h with api's calls, unless it is that already.
  void EnsureSize(int w, int h, FramebufferApi api = FramebufferApi::kExt);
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
  FramebufferApi api = FramebufferApi::kExt;  // what the objects were made with
};
