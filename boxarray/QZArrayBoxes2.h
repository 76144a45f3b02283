// QZArrayBoxes2.h — the box array as an FFGL 2.1 plugin: QZArrayBoxes'
// parameters, template and instance buffers, delays and history, drawn in an
// OpenGL 4.1 core-profile context.
//
// One vertex array reads the template buffer (corner, texture coordinates) and
// the instance buffer (box centre and r) as the 1.5 form's client arrays do,
// and an index buffer draws each face as two triangles; the projection and the
// modelview are QZArrayBoxes', computed on the CPU and passed as uniforms.
#pragma once

#include "CorePass.h"
#include "QZArrayBoxes.h"

class QZArrayBoxes2 : public QZArrayBoxes {
 public:
  FFResult InitGL(const FFGLViewportStruct* viewport) override;
  FFResult DeInitGL() override;
  FFResult ProcessOpenGL(ProcessOpenGLStruct* frame) override;

 private:
  CorePass core;
  CoreQuads quads;
};
