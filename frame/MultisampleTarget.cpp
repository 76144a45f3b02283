#include "MultisampleTarget.h"

bool MultisampleTarget::Usable() { return glRenderbufferStorageMultisampleEXT && glBlitFramebufferEXT; }

void MultisampleTarget::EnsureSize(int w, int h) {
  if (framebuffer && w == width && h == height) return;
  ReleaseTarget();
  glGenFramebuffersEXT(1, &framebuffer);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
  glGenRenderbuffersEXT(1, &colorRenderbuffer);
  glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, colorRenderbuffer);
  glRenderbufferStorageMultisampleEXT(GL_RENDERBUFFER_EXT, samples, GL_RGBA8, w, h);
  glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, colorRenderbuffer);
  glGenRenderbuffersEXT(1, &depthRenderbuffer);
  glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depthRenderbuffer);
  glRenderbufferStorageMultisampleEXT(GL_RENDERBUFFER_EXT, samples, GL_DEPTH_COMPONENT, w, h);
  glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, depthRenderbuffer);
  glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
  width = w;
  height = h;
}

void MultisampleTarget::BeginRender() {
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
  glViewport(0, 0, width, height);
}

void MultisampleTarget::ResolveInto(GLuint host, int x, int y) {
  glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, framebuffer);
  glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, host);
  glBlitFramebufferEXT(0, 0, width, height, x, y, x + width, y + height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, host);
}

void MultisampleTarget::ReleaseTarget() {
  if (!framebuffer) return;
  glDeleteFramebuffersEXT(1, &framebuffer);
  glDeleteRenderbuffersEXT(1, &colorRenderbuffer);
  glDeleteRenderbuffersEXT(1, &depthRenderbuffer);
  framebuffer = 0;
}
