// CoreContext.h — the context the most used FFGL 2 host gives its plugins:
// OpenGL 4.1, core profile, forward-compatible (as every core context on
// macOS is), made through EGL surfaceless beside the compatibility context of
// the other GL tests. Anything the core profile removed fails in it.
#pragma once

#include <EGL/egl.h>

class CoreContext {
 public:
  CoreContext();
  ~CoreContext();
  CoreContext(const CoreContext&) = delete;
  CoreContext& operator=(const CoreContext&) = delete;

  void MakeCurrent();

 private:
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
};

// One per test binary, made on first use.
CoreContext& SharedCoreContext();
