// QZMultiSphere2.h — the multi-sphere as an FFGL 2.1 plugin: QZMultiSphere's
// parameters, sphere, index lists, placement and noise, drawn in an OpenGL 4.1
// core-profile context.
//
// The sphere is drawn from the same buffers through a vertex array, with one
// program per kind of primitive, all sharing QZMultiSphere's vertex stage in
// GLSL 4.10: points (smoothed ones cut to a disc through gl_PointCoord), wide
// lines as quads built by a geometry stage (the rings, great circles and
// random lines, and the outlines of the quads), and quads as two triangles
// each. The projection and the placement are QZMultiSphere's, computed on the
// CPU and passed as uniforms.
#pragma once

#include "CorePass.h"
#include "QZMultiSphere.h"

class QZMultiSphere2 : public QZMultiSphere {
 public:
  FFResult InitGL(const FFGLViewportStruct* viewport) override;
  FFResult DeInitGL() override;
  FFResult ProcessOpenGL(ProcessOpenGLStruct* frame) override;

 private:
  enum ProgramKind { kPointProgram, kLineProgram, kOutlineProgram, kFaceProgram, kProgramCount };
  struct Program {
    FFGLShader shader;
    SphereUniforms uniforms;
    GLint projection = -1, lineWidth = -1, viewport = -1, feather = -1, discs = -1;
  };
  ProgramKind ProgramFor(int drawMode) const;

  CorePass core;
  Program programs[kProgramCount];
  GLuint vertexArray = 0;
};
