#include "CoreContext.h"

#include <GL/glew.h>

#include <EGL/eglext.h>

#include <memory>
#include <stdexcept>

CoreContext::CoreContext() {
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) throw std::runtime_error("EGL has no eglGetPlatformDisplayEXT");
  display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (!display || !eglInitialize(display, nullptr, nullptr) || !eglBindAPI(EGL_OPENGL_API))
    throw std::runtime_error("cannot open the EGL surfaceless display for desktop OpenGL");
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4,
                               EGL_CONTEXT_MINOR_VERSION, 1,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                               EGL_CONTEXT_OPENGL_FORWARD_COMPATIBLE, EGL_TRUE,
                               EGL_NONE};
  context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (!context) throw std::runtime_error("cannot create an OpenGL 4.1 core forward-compatible context");
  // The host's own GL calls go through GLEW, as a 2.x host's do; it reports the
  // missing GLX display after loading every entry point (GlContext.cpp).
  MakeCurrent();
  glewExperimental = GL_TRUE;
  const GLenum code = glewInit();
  if (code != GLEW_OK && code != GLEW_ERROR_NO_GLX_DISPLAY) throw std::runtime_error("glewInit failed in the core context");
}

// The display stays initialised: the compatibility context of the same
// display may still be in use.
CoreContext::~CoreContext() {
  eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(display, context);
}

void CoreContext::MakeCurrent() { eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context); }

CoreContext& SharedCoreContext() {
  static std::unique_ptr<CoreContext> context = std::make_unique<CoreContext>();
  return *context;
}
