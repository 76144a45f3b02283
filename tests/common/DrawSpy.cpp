/*
 * Interposes the two array draw calls and keeps one process-wide record, which each call
 * overwrites and ResetDrawSpy zeroes.
 */
#include "DrawSpy.h"

#include <GL/gl.h>
#include <dlfcn.h>

namespace {

DrawMatrices last{};

void Record() {
  glGetFloatv(GL_PROJECTION_MATRIX, last.projection);
  glGetFloatv(GL_MODELVIEW_MATRIX, last.modelview);
  ++last.draws;
}

template <class Function>
Function Next(const char* name) {
  // RTLD_NEXT starts the search after the object holding this code; an ordinary lookup by name
  // could find the wrapper itself and recurse without end.
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

const DrawMatrices& LastDraw() { return last; }
void ResetDrawSpy() { last = DrawMatrices{}; }

extern "C" {

void GLAPIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count) {
  static const auto next = Next<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
  Record();
  next(mode, first, count);
}

void GLAPIENTRY glDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices) {
  static const auto next = Next<void (*)(GLenum, GLsizei, GLenum, const GLvoid*)>("glDrawElements");
  Record();
  next(mode, count, type, indices);
}

}  // extern "C"
