// FramebufferCalls.h — the framebuffer functions of one OpenGL generation:
// EXT_framebuffer_object's, which the 1.5 forms use (they start where OpenGL 3
// is missing), or the core ones, which the 2.1 forms use (a core-profile
// context need not offer the EXT names). Both have the same signatures and
// enum values, so an object made with one records which and releases itself
// with the same:
//
//   const FramebufferCalls gl = FramebufferCallsOf(api);   // GLEW's entry points now
//   gl.genFramebuffers(1, &framebuffer); ... gl.deleteFramebuffers(1, &framebuffer);
#pragma once

#include <GL/glew.h>

enum class FramebufferApi { kExt, kCore };

struct FramebufferCalls {
  PFNGLGENFRAMEBUFFERSPROC genFramebuffers;
  PFNGLBINDFRAMEBUFFERPROC bindFramebuffer;
  PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers;
  PFNGLGENRENDERBUFFERSPROC genRenderbuffers;
  PFNGLBINDRENDERBUFFERPROC bindRenderbuffer;
  PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers;
  PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC renderbufferStorageMultisample;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer;
  PFNGLBLITFRAMEBUFFERPROC blitFramebuffer;
};

FramebufferCalls FramebufferCallsOf(FramebufferApi api);
