// StartUp.h — the checks at the top of every InitGL, the error box, and the
// extension table and program every InitGL prepares after its own buffers.
//
//   if (RunStartUpChecks(true) != FF_SUCCESS) return FF_FAIL;
//   ...vertex buffers...
//   if (!SetUpShader(extensions, shader, {kVertexShader, kFragmentShader, "frame", &frameAttribute,
//                                         {{"inputTexture", &inputTextureLocation, 0}}}))
//     return FF_FAIL;
//
// glewInit, then (unless skipped) vertex buffer objects, then the OpenGL 1.5
// buffer-object functions (always: every effect calls them), then (unless
// skipped) framebuffer objects: the first failing check shows its message once
// and fails.
#pragma once

#include <initializer_list>

#include "FFGL.h"
#include "FFGLShader.h"

// The error box: on Windows the modal MessageBoxA, captioned "Error", with the
// error icon and one OK button. Linux has no system message box: one line
// "Error: text" goes to standard error and the call returns at once.
void ShowError(const char* text);

// The GLEW calls the checks make; tests replace them to reach failures no real
// context can produce.
struct GlewCalls {
  unsigned (*init)();
  bool (*isSupported)(const char* name);
  const char* (*errorString)(unsigned code);
};
GlewCalls RealGlew();

FFResult RunStartUpChecks(bool checkExtensions, const GlewCalls& glew = RealGlew());

// A uniform the effect looks up, and the texture unit a sampler is set to once.
struct UniformSlot {
  const char* name;
  GLint* location;
  GLint samplerUnit = -1;  // -1: not a sampler
};

struct ShaderSetup {
  const char* vertexSource;
  const char* fragmentSource;
  const char* attribute = nullptr;  // the per-vertex attribute, bound at location 1
  GLint* attributeLocation = nullptr;
  std::initializer_list<UniformSlot> uniforms;
  const char* geometrySource = nullptr;  // a geometry stage, for the core-profile passes
};

// Initialises the extension table and builds the program: false (InitGL fails,
// with no message) when the table lacks multitexture or shader objects, or when
// the program does not compile or link (the compiler's text is on standard error).
bool SetUpShader(FFGLExtensions& extensions, FFGLShader& shader, const ShaderSetup& setup);
