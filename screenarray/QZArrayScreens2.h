// QZArrayScreens2.h — the screen array as an FFGL 2.1 plugin: QZArrayScreens'
// parameters, grid, delays, blending and history, drawn in an OpenGL 4.1
// core-profile context.
//
// The screens go into the same vertex buffer as in the 1.5 form; a vertex
// array reads it (the centre the 1.5 form sends as the colour is an attribute
// of its own here) and an index buffer draws each screen as two triangles.
#pragma once

#include "CorePass.h"
#include "QZArrayScreens.h"

class QZArrayScreens2 : public QZArrayScreens {
 public:
  FFResult InitGL(const FFGLViewportStruct* viewport) override;
  FFResult ProcessOpenGL(ProcessOpenGLStruct* frame) override;

 private:
  CorePass core;
  CoreQuads quads;
};
