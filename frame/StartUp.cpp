#include "StartUp.h"

#include <GL/glew.h>

#include <cstdio>
#include <cstring>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

void ShowError(const char* text) { MessageBoxA(nullptr, text, "Error", MB_OK | MB_ICONERROR); }
#else
void ShowError(const char* text) { fprintf(stderr, "Error: %s\n", text); }
#endif

GlewCalls RealGlew() {
  return {[]() -> unsigned { return glewInit(); },
          [](const char* name) -> bool { return glewIsSupported(name); },
          [](unsigned code) { return reinterpret_cast<const char*>(glewGetErrorString(code)); }};
}

FFResult RunStartUpChecks(bool checkExtensions, const GlewCalls& glew) {
  // GLEW built for GLX loads every GL entry point and then reports that no GLX
  // display is current; on our EGL contexts that is success.
  unsigned code = glew.init();
  if (code != GLEW_OK && code != GLEW_ERROR_NO_GLX_DISPLAY) {
    char message[256];
    snprintf(message, sizeof message, "glewInit() error! OpenGL Extensions not support.%s", glew.errorString(code));
    ShowError(message);
    return FF_FAIL;
  }
  // Every effect calls the buffer-object functions by their OpenGL 1.5 names;
  // a driver below 1.5 has none of them, whatever its extensions say.
  if ((checkExtensions && !glew.isSupported("GL_ARB_vertex_buffer_object")) || !glew.isSupported("GL_VERSION_1_5")) {
    ShowError("GL_ARB_vertex_buffer_object Extensions not support.");
    return FF_FAIL;
  }
  if (checkExtensions && !glew.isSupported("GL_EXT_framebuffer_object")) {
    ShowError("GL_EXT_framebuffer_object Extensions not support.");
    return FF_FAIL;
  }
  return FF_SUCCESS;
}

bool SetUpShader(FFGLExtensions& extensions, FFGLShader& shader, const ShaderSetup& setup) {
  extensions.Initialize();
  if (!extensions.multitexture || !extensions.shaderObjects) return false;
  shader.SetExtensions(&extensions);
  if (setup.attribute) *setup.attributeLocation = shader.RegisterAttribute(setup.attribute);
  if (!shader.Compile(setup.vertexSource, setup.fragmentSource, setup.geometrySource)) return false;
  shader.BindShader();
  for (const UniformSlot& u : setup.uniforms) *u.location = shader.FindUniform(u.name);
  for (const UniformSlot& u : setup.uniforms)
    if (u.samplerUnit >= 0) glUniform1i(*u.location, u.samplerUnit);
  shader.UnbindShader();
  return true;
}
