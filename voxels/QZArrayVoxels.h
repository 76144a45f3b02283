// QZArrayVoxels.h — a lattice of up to 500 × 500 points drawn in up to 128
// depth layers; each point takes its colour from the input at its place in the
// picture, and with "Freeze" on each layer shows an older frame, placed as the
// lattice stood when that frame came in.
//
// The class holds the 21 parameters and the GL pass; the grid, the layers and
// the per-slot placement records are computed by VoxelLattice and SlotSnapshot,
// the noise by RandomTexture.
#pragma once

#include <GL/glew.h>

#include <cstdint>
#include <memory>

#include "EffectPlugin.h"
#include "FFGLExtensions.h"
#include "FFGLShader.h"
#include "FrameHistory.h"
#include "MultisampleTarget.h"
#include "RandomTexture.h"
#include "SlotSnapshot.h"
#include "VoxelLattice.h"

class QZArrayVoxels : public EffectPlugin {
 public:
  enum Parameter : FFUInt32 {
    kPointSize, kSize, kLength, kCountX, kCountY, kCountZ, kPositionX, kPositionY, kPositionZ,
    kRotateX, kRotateY, kRotateZ, kFov, kPointForm, kBlendType, kLight, kFade, kFreeze,
    kRandomize, kRandomSample, kSmoothEdges
  };

  QZArrayVoxels();

  FFResult InitGL(const FFGLViewportStruct* viewport) override;
  FFResult DeInitGL() override;
  FFResult ProcessOpenGL(ProcessOpenGLStruct* frame) override;

 protected:
  void ParameterChanged(FFUInt32 index) override;
  // InitGL's steps both forms share: the lattice buffer, the records cleared
  // and the noise bytes (false when they cannot be allocated); the program
  // with the uniforms both forms' programs have; the noise texture.
  bool CreateLatticeAndRecords();
  // A build of the program and where its uniforms are (the matrices only in
  // the 2.1 form's, which passes them as uniforms).
  struct Program {
    FFGLShader shader;
    GLint inputTexture = -1, zCoord = -1, alpha = -1, light = -1, frame = -1, randomize = -1, randTexture = -1;
    GLint projection = -1, modelview = -1;
  };
  bool BuildProgram(Program& built, const char* vertexSource, const char* fragmentSource);
  void CreateNoise();
  bool RoundPoints() const { return pointForm > 0.5f; }
  // What a frame does before it binds its program: this frame's record (its
  // viewer distance from the near plane), additive blending, the lattice and the noise.
  void PrepareFrame(double nearPlane);
  void SetBlendEquation() const;
  void BuildLattice();
  void ApplySnapshot(const Program& drawing, int slot);
  // The record's placement as the modelview the program draws with.
  virtual void LoadPlacement(const Program& drawing, const snapshot::SlotSnapshot& r);
  void DrawLayers(const Program& drawing);
  void AdvanceHistory();

  // Counts start at 0 and the lattice dirty, as the host's defaults arrive first.
  snapshot::SnapshotSettings placement{0.5f, 0.5f, 0.5f, 0, 0, 0, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f,
                                     1.0f, 0.0f, 127.0f};
  float fov = 0.5f, pointForm = 0.0f, blendType = 0.5f, fade = 0.0f;
  bool freeze = false, smoothEdges = false;
  int seed = 0;
  bool latticeDirty = true;

  FFGLExtensions extensions;
  Program program;
  FrameHistory history;
  MultisampleTarget multisample;
  GLuint pointLattice = 0;
  noise::RandomTexture randomTexture;
  std::unique_ptr<uint8_t[]> noise;  // the texture's bytes, from InitGL to DeInitGL
  snapshot::SnapshotTable snapshots{};
  voxels::Layer layers[voxels::kMaxLayers] = {};
};
