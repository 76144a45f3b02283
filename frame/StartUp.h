// StartUp.h — the checks at the top of every InitGL, and the error box.
//
//   if (RunStartUpChecks(true) != FF_SUCCESS) return FF_FAIL;
//
// glewInit, then (unless skipped) vertex buffer objects, then framebuffer
// objects: the first failing check shows its message once and fails.
#pragma once

#include "FFGL.h"

// The error box. Linux has no system message box: one line "Error: text" goes
// to standard error and the call returns at once.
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
