/*
 * Draws into a multisampled colour and depth pair, then blits the colour into the host's
 * framebuffer. EnsureSize has to run first: BeginRender and ResolveInto rely on the size,
 * framebuffer and call set it recorded. A nonzero framebuffer name stands for the whole set of
 * objects.
 */
#include "MultisampleTarget.h"

// GLEW leaves an entry point null when the driver does not provide it.
bool MultisampleTarget::Usable() { return glRenderbufferStorageMultisampleEXT && glBlitFramebufferEXT; }

void MultisampleTarget::EnsureSize(int w, int h, FramebufferApi made) {
  if (framebuffer && w == width && h == height && made == api) return;
  // Has to run before api is overwritten, because the old objects are deleted with the calls that
  // made them.
  ReleaseTarget();
  api = made;
  const FramebufferCalls gl = FramebufferCallsOf(api);
  // The core profile needs a sized depth format; EXT's targets have always
  // taken the driver's choice.
  const GLenum depthFormat = api == FramebufferApi::kCore ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT;
  gl.genFramebuffers(1, &framebuffer);
  gl.bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  gl.genRenderbuffers(1, &colorRenderbuffer);
  gl.bindRenderbuffer(GL_RENDERBUFFER, colorRenderbuffer);
  gl.renderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
  gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRenderbuffer);
  gl.genRenderbuffers(1, &depthRenderbuffer);
  gl.bindRenderbuffer(GL_RENDERBUFFER, depthRenderbuffer);
  gl.renderbufferStorageMultisample(GL_RENDERBUFFER, samples, depthFormat, w, h);
  gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRenderbuffer);
  gl.bindRenderbuffer(GL_RENDERBUFFER, 0);
  width = w;
  height = h;
}

void MultisampleTarget::BeginRender() {
  FramebufferCallsOf(api).bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, width, height);
}

void MultisampleTarget::ResolveInto(GLuint host, int x, int y) {
  const FramebufferCalls gl = FramebufferCallsOf(api);
  gl.bindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, host);
  // Source and destination rectangles have equal size, as GL requires when resolving samples;
  // depth is not copied.
  gl.blitFramebuffer(0, 0, width, height, x, y, x + width, y + height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  gl.bindFramebuffer(GL_FRAMEBUFFER, host);
}

void MultisampleTarget::ReleaseTarget() {
  if (!framebuffer) return;
  const FramebufferCalls gl = FramebufferCallsOf(api);
  gl.deleteFramebuffers(1, &framebuffer);
  gl.deleteRenderbuffers(1, &colorRenderbuffer);
  gl.deleteRenderbuffers(1, &depthRenderbuffer);
  // Zeroing this name alone is enough: it makes a second release return early and the next
  // EnsureSize allocate again.
  framebuffer = 0;
}
