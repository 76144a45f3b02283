/*
 * Brackets an effect's drawing with a scope object: the constructor records the host's framebuffer
 * and viewport and prepares input and target, and the destructor hands OpenGL back. The saved
 * viewport sizes the multisample target and later places its resolved picture. The pass keeps only
 * a pointer to that target, so the target must outlive it, and the same GL context must be current
 * at both ends.
 */
#include "VideoPass.h"

#include <initializer_list>

VideoPass::VideoPass(const ProcessOpenGLStruct& frame, const PassSetup& setup)
    : hostFramebuffer(frame.HostFBO), flush(setup.flush) {
  glGetIntegerv(GL_VIEWPORT, viewport);
  // Each mode except kNone dereferences the history, so it must not be null there.
  switch (setup.capture) {
    case Capture::kNone: break;
    case Capture::kQuad: setup.history->CaptureInput(frame, false); break;
    case Capture::kQuadFlushed: setup.history->CaptureInput(frame, true); break;
    case Capture::kQuadFlushedTwice: setup.history->CaptureInput(frame, true, true); break;
    case Capture::kQuadAttached: setup.history->CaptureInput(frame, false, false, false); break;
    case Capture::kBlit: setup.history->BlitInput(frame); break;
  }
  // When a condition fails the member stays null: nothing is cleared here, the effect draws into
  // the framebuffer already bound, and the destructor skips the resolve.
  if (setup.target && setup.smoothEdges && MultisampleTarget::Usable()) {
    target = setup.target;
    target->EnsureSize(viewport[2], viewport[3]);
    target->BeginRender();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
}

VideoPass::~VideoPass() {
  RestoreGlDefaults();
  if (flush == Flush::kBeforeResolve) glFlush();
  if (target) target->ResolveInto(hostFramebuffer, viewport[0], viewport[1]);
  if (flush == Flush::kAfterResolve) glFlush();
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, hostFramebuffer);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

void RestoreGlDefaults() {
  glUseProgram(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  for (GLuint attribute = 1; attribute <= 2; ++attribute) glDisableVertexAttribArray(attribute);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  // Unit 1 goes first so that the loop ends with unit 0 active, the OpenGL default.
  for (GLenum unit : {GL_TEXTURE1, GL_TEXTURE0}) {
    glActiveTexture(unit);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindTexture(GL_TEXTURE_3D, 0);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_3D);
  }
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ZERO);
  glBlendEquation(GL_FUNC_ADD);
  glDisable(GL_CULL_FACE);
  glDisable(GL_POINT_SMOOTH);
  glDisable(GL_LINE_SMOOTH);
  glEnable(GL_MULTISAMPLE);
  for (GLenum hint : {GL_PERSPECTIVE_CORRECTION_HINT, GL_POLYGON_SMOOTH_HINT, GL_POINT_SMOOTH_HINT,
                      GL_LINE_SMOOTH_HINT})
    glHint(hint, GL_DONT_CARE);
  glPointSize(1.0f);
  glLineWidth(1.0f);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Selected last because modelview is the default matrix mode.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}
