// QZArrayBoxes.h — the box array effect: a grid of up to 40 × 40 × 40 boxes
// whose faces show the input, each box at its own delay from the frame history.
//
// The parameter rows store straight into the grid settings and delay pattern
// the pure code reads, raising templateDirty or delaysDirty; each frame blits
// the input into the history, rebuilds what is dirty, rewrites the instance
// buffer and draws the whole grid with one call.
#pragma once

#include <memory>

#include "BoxGrid.h"
#include "DelayPatterns.h"
#include "EffectPlugin.h"
#include "FFGLExtensions.h"
#include "FFGLShader.h"
#include "FrameHistory.h"
#include "Matrix.h"
#include "MultisampleTarget.h"

class QZArrayBoxes : public EffectPlugin {
 public:
  enum Parameter : FFUInt32 {
    kSize, kRatio, kCountX, kCountY, kCountZ, kIntervalX, kIntervalY, kIntervalZ,
    kPositionX, kPositionY, kPositionZ, kCubeRotateX, kCubeRotateY, kCubeRotateZ, kFov,
    kOnlyFront, kFlipBack, kFrontShift, kDelayMode, kDelayValue, kOrderReverse,
    kRotateX, kRotateY, kRotateZ, kSmoothEdges
  };

  QZArrayBoxes();

  FFResult InitGL(const FFGLViewportStruct* viewport) override;
  FFResult DeInitGL() override;
  FFResult ProcessOpenGL(ProcessOpenGLStruct* frame) override;

  // For inspection by tests.
  bool DelaysDirty() const { return delaysDirty; }
  bool TemplateDirty() const { return templateDirty; }
  const FrameHistory& History() const { return history; }
  int VertexCount() const { return boxarray::VerticesPerBox(onlyFront) * grid.countX * grid.countY * grid.countZ; }

 protected:
  static constexpr int kHistoryWidth = 512, kHistoryHeight = 256, kHistoryDepth = 128;

  void ParameterChanged(FFUInt32 index) override;
  // The buffers and the staging memory both forms draw from; false without memory.
  bool CreateBoxBuffers();
  void ReleaseBoxBuffers();
  // With the program bound: what is dirty rebuilt, the instances and the "rotate" uniform written.
  void UpdateBoxes();
  void BuildBoxTemplate();
  void ComputeDelays();
  void BuildBoxInstances();
  // The grid's orientation and box size: GlMatrix for the fixed-function stack, Matrix4 for a uniform.
  template <class M>
  void ApplyModelview(M& m) const;
  // Binds the history on unit 0, filtered linearly with "Smooth edges", else nearest.
  void BindHistory() const;

  arraygrid::GridSettings grid{1.0f, 0.0, 4, 5, 4, 0.5f, 0.5f, 12.0f, 12.0f, 12.0f, 0.5f, 0.5f, 0.0f, false};
  arraygrid::DelayPattern delayPattern{};
  float cubeRotateX = 0.5f, cubeRotateY = 0.5f, cubeRotateZ = 0.5f;
  float fov = 0.5f;
  bool onlyFront = false, flipBack = false, frontShift = false;
  float rotateX = 0.5f, rotateY = 0.5f, rotateZ = 0.5f;
  bool smoothEdges = false;
  bool delaysDirty = false;
  bool templateDirty = false;

  FFGLExtensions extensions;
  FFGLShader shader;
  MultisampleTarget multisample;
  FrameHistory history;
  GLuint templateBuffer = 0;
  GLuint instanceBuffer = 0;
  std::unique_ptr<boxarray::TemplateVertex[]> templateStaging;  // 30.72 MB, only while the GL resources exist
  GLint positionAttribute = -1;
  GLint inputTextureLocation = -1;
  GLint rotateLocation = -1;
  float delays[boxarray::kMaxBoxes] = {};
};
