// QZArrayVoxels2.h — the voxel array as an FFGL 2.1 plugin: QZArrayVoxels'
// parameters, lattice, layers, snapshots, noise and history, drawn in an
// OpenGL 4.1 core-profile context.
//
// The lattice is drawn from the same buffer through a vertex array; the
// projection and each layer's placement are QZArrayVoxels', computed on the CPU
// and passed as uniforms. Round points ("Point form" above 0.5) are the points
// the 1.5 form smooths, cut to a disc through gl_PointCoord by a program of
// their own; the others' program reads no gl_PointCoord, so they can be drawn
// as fast squares (CoreVideoPass::FastSquarePoints).
#pragma once

#include "CorePass.h"
#include "QZArrayVoxels.h"

class QZArrayVoxels2 : public QZArrayVoxels {
 public:
  FFResult InitGL(const FFGLViewportStruct* viewport) override;
  FFResult DeInitGL() override;
  FFResult ProcessOpenGL(ProcessOpenGLStruct* frame) override;

 private:
  void LoadPlacement(const Program& drawing, const snapshot::SlotSnapshot& r) override;

  CorePass core;
  Program discProgram;      // the program for round points, cut to discs
  bool cutToDiscs = false;  // this frame's points are discs
  GLuint vertexArray = 0;
};
