// QZFontanScreens2.h — the fountain as an FFGL 2.1 plugin: QZFontanScreens'
// parameters, simulation, camera and history, drawn in an OpenGL 4.1
// core-profile context.
//
// The simulation's vertices go into the same vertex buffer as in the 1.5 form;
// a vertex array reads it (the screen position the 1.5 form sends as the
// colour is an attribute of its own here) and an index buffer draws each
// screen as two triangles.
#pragma once

#include "CorePass.h"
#include "QZFontanScreens.h"

class QZFontanScreens2 : public QZFontanScreens {
 public:
  FFResult InitGL(const FFGLViewportStruct* viewport) override;
  FFResult DeInitGL() override;
  FFResult ProcessOpenGL(ProcessOpenGLStruct* frame) override;

 private:
  bool ReshapeHistory(int width, int height, int depth) override;

  CorePass core;
  CoreQuads quads;
};
