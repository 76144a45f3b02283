// GlContext.h — an OpenGL context the host owns: EGL surfaceless, desktop GL,
// compatibility profile, with GLEW initialised. No window: render into a
// RenderTarget and read the pixels back.
#pragma once

#include <string>

class GlContext {
 public:
  // Creates the context and makes it current; throws std::runtime_error with a
  // clear message when no context can be made.
  GlContext();
  ~GlContext();
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

  void MakeCurrent();
  std::string Renderer() const;

 private:
  void* display = nullptr;
  void* context = nullptr;
};
