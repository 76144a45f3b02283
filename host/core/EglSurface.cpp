// The Linux host's own context: EGL surfaceless, no window and no display.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <stdexcept>

#include "core/GlContext.h"

namespace {

// Owns an EGL display and a context with no drawable surface. There is no default framebuffer to
// draw into, so rendering needs a framebuffer object.
class SurfacelessEgl : public GlSurface {
 public:
  explicit SurfacelessEgl(GlProfile profile) {
    // This is an extension function, so its address has to be asked for at run time.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) throw std::runtime_error("EGL has no eglGetPlatformDisplayEXT");
    display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (!display || !eglInitialize(display, nullptr, nullptr))
      throw std::runtime_error("cannot open the EGL surfaceless display (is Mesa's libegl-mesa0 installed?)");
    // EGL starts out bound to OpenGL ES, and eglCreateContext makes a context for whichever API is
    // bound, so this must come first.
    if (!eglBindAPI(EGL_OPENGL_API)) throw std::runtime_error("EGL cannot bind the desktop OpenGL API");
    // Both lists are name and value pairs ended by EGL_NONE. The compatibility list asks for no
    // version, which leaves the choice to the driver.
    const EGLint compatibility[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                    EGL_NONE};
    const EGLint core[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 1,
                           EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                           EGL_CONTEXT_OPENGL_FORWARD_COMPATIBLE, EGL_TRUE, EGL_NONE};
    const bool isCore = profile == GlProfile::kCore41;
    // No framebuffer configuration is named, since no surface has to match the context.
    context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, isCore ? core : compatibility);
    if (!context)
      throw std::runtime_error(isCore ? "cannot create an OpenGL 4.1 core forward-compatible context"
                                      : "cannot create an OpenGL compatibility context");
  }
  ~SurfacelessEgl() override {
    // The context is released first, because EGL puts off destroying one that is still current.
    // The display goes last, as the context belongs to it.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    eglTerminate(display);
  }
  void MakeCurrent() override { eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context); }

 private:
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
};

}  // namespace

std::unique_ptr<GlSurface> HeadlessSurface(GlProfile profile) { return std::make_unique<SurfacelessEgl>(profile); }
