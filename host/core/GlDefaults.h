// GlDefaults.h — OpenGL put back to its defaults, as an FFGL host does before
// every plugin call, so that no plugin depends on what another left behind
// (a chain's previous effect, or a plugin that breaks the rule to clean up).
//
//   ResetGlDefaults();                                   // everything but the draw target
//   glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, hostFbo);   // then the host's own
//   glViewport(0, 0, width, height);
//
// Covers what fixed-function and GLSL 1.10 plugins change: program, texture
// units (bindings, enables, matrices, environment, coordinate generation),
// buffers, client and attribute arrays, matrices, blending, depth, stencil,
// culling, polygon, masks, point and line state, hints, smoothing, lighting,
// fog, clipping, pixel storage and the current colour. The bound framebuffer
// and the viewport are left alone.
#pragma once

void ResetGlDefaults();
