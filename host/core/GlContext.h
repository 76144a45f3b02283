// GlContext.h — an OpenGL context the host owns: desktop GL, compatibility
// profile, with GLEW initialised. Where it lives is a small seam, GlSurface:
// by default the platform's context without a window (render into a
// RenderTarget and read the pixels back); the live mode passes a window's (Window.h).
#pragma once

#include <memory>
#include <string>

// The profile of a context: the host's own, or the one the most used FFGL
// 2 host gives its plugins (OpenGL 4.1 core, forward-compatible, as every core
// context on macOS is), where anything the core profile removed fails.
enum class GlProfile { kCompatibility, kCore41 };

// A platform's context: made by its constructor, current on MakeCurrent,
// released by its destructor.
class GlSurface {
 public:
  virtual ~GlSurface() = default;
  virtual void MakeCurrent() = 0;
};

// The platform's own context without a window: EGL surfaceless on Linux
// (EglSurface.cpp), a hidden window's WGL context on Windows (WglSurface.cpp).
std::unique_ptr<GlSurface> HeadlessSurface(GlProfile profile);

class GlContext {
 public:
  // Creates HeadlessSurface's context and makes it current; throws
  // std::runtime_error with a clear message when no context can be made.
  GlContext();
  explicit GlContext(GlProfile profile);
  // Takes over another platform's context, makes it current and initialises GLEW on it.
  explicit GlContext(std::unique_ptr<GlSurface> surface);
  ~GlContext();
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

  void MakeCurrent();
  std::string Renderer() const;

 private:
  void InitialiseGlew();

  std::unique_ptr<GlSurface> surface;
};
