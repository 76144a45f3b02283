// QZTunnel2.h — the tunnel as an FFGL 2.1 plugin: QZTunnel's parameters,
// delay table, rings and history, drawn in an OpenGL 4.1 core-profile context.
//
// The rings go into the same vertex buffer as in the 1.5 form and are drawn
// as two triangles per quad through a vertex array; the projection and the
// camera are QZTunnel's, computed on the CPU and passed as uniforms.
#pragma once

#include "CorePass.h"
#include "QZTunnel.h"

class QZTunnel2 : public QZTunnel {
 public:
  FFResult InitGL(const FFGLViewportStruct* viewport) override;
  FFResult DeInitGL() override;
  FFResult ProcessOpenGL(ProcessOpenGLStruct* frame) override;

 private:
  CorePass core;
  CoreQuads quads;
};
