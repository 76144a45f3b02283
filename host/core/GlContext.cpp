#include "core/GlContext.h"

#include <GL/glew.h>

#include <stdexcept>

#include "core/GlStateFaults.h"

GlContext::GlContext() : GlContext(GlProfile::kCompatibility) {}

// GLEW lists no extension of a core context the old way, and loads their entry
// points only when told to; it stays told, for the plugins that share it.
GlContext::GlContext(GlProfile profile) : surface(HeadlessSurface(profile)) {
  MakeCurrent();
  if (profile == GlProfile::kCore41) glewExperimental = GL_TRUE;
  InitialiseGlew();
}

GlContext::GlContext(std::unique_ptr<GlSurface> platformSurface) : surface(std::move(platformSurface)) {
  MakeCurrent();
  InitialiseGlew();
}

void GlContext::InitialiseGlew() {
  GLenum code = glewInit();
#ifdef GLEW_ERROR_NO_GLX_DISPLAY
  // GLEW built for GLX reports the missing GLX display after loading every GL entry point.
  if (code == GLEW_ERROR_NO_GLX_DISPLAY) code = GLEW_OK;
#endif
  if (code != GLEW_OK)
    throw std::runtime_error(std::string("glewInit failed: ") + reinterpret_cast<const char*>(glewGetErrorString(code)));
  PendingGlErrors();  // a core context refuses GLEW's old query of the extensions: no plugin's error
}

GlContext::~GlContext() = default;

void GlContext::MakeCurrent() { surface->MakeCurrent(); }

std::string GlContext::Renderer() const { return reinterpret_cast<const char*>(glGetString(GL_RENDERER)); }
