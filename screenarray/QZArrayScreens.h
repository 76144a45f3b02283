// QZArrayScreens.h — a 3D grid of up to 50 × 50 × 50 flat screens, each showing
// the input at its own delay, blended back layer first with a fade in depth.
//
// The class holds the 28 parameters and the GL pass; where the screens stand is
// computed by ScreenGrid, the delays by the delay patterns shared with the box
// array.
#pragma once

#include <GL/glew.h>

#include "DelayPatterns.h"
#include "EffectPlugin.h"
#include "FFGLExtensions.h"
#include "FFGLShader.h"
#include "FrameHistory.h"
#include "Matrix.h"
#include "MultisampleTarget.h"
#include "ScreenGrid.h"

class QZArrayScreens : public EffectPlugin {
 public:
  enum Parameter : FFUInt32 {
    kSize, kRatio, kCountX, kCountY, kCountZ, kIntervalX, kIntervalY, kIntervalZ, kAutosize,
    kPositionX, kPositionY, kPositionZ, kRotateScreenX, kRotateScreenY, kRotateScreenZ, kBlendMode,
    kFov, kTransparent, kFadeSpeed, kDelayMode, kDelayValue, kOrderReverse, kRandomize, kRandomSample,
    kRotateX, kRotateY, kRotateZ, kSmoothEdges
  };

  QZArrayScreens();

  FFResult InitGL(const FFGLViewportStruct* viewport) override;
  FFResult DeInitGL() override;
  FFResult ProcessOpenGL(ProcessOpenGLStruct* frame) override;

 protected:
  static constexpr int kHistoryWidth = 512, kHistoryHeight = 256, kHistoryDepth = 128;

  void ParameterChanged(FFUInt32 index) override;
  // With the program bound: blending, the uniforms, the delays if dirty, the
  // screens written into the vertex buffer and the history bound on unit 0.
  void PrepareScreens(double nearPlane);
  void SetBlendMode() const;
  // The orientation every screen shares: GlMatrix for the fixed-function stack, Matrix4 for a uniform.
  template <class M>
  void ApplyModelview(M& m) const;
  void ComputeDelays();
  void RegenerateOffsets();
  void BuildScreenQuads(double nearPlane);

  // Counts start at 1, so the default counts mark the delays dirty.
  arraygrid::GridSettings grid{1.0f, 0.0, 1, 1, 1, 0.5f, 0.5f, 5.0f, 5.0f, 0.0f, 0.5f, 0.5f, 0.0f, true};
  arraygrid::DelayPattern delayPattern{};
  float rotateScreenX = 0.5f, rotateScreenY = 0.5f, rotateScreenZ = 0.5f;
  float blendMode = 0.0f, fov = 0.5f, transparent = 1.0f, fadeSpeed = 0.0f;
  float randomize = 0.0f;
  int seed = 0;
  float rotateX = 0.5f, rotateY = 0.5f, rotateZ = 0.5f;
  bool smoothEdges = false;
  bool delaysDirty = false;

  FFGLExtensions extensions;
  FFGLShader shader;
  MultisampleTarget multisample;
  FrameHistory history;
  GLuint vertexBuffer = 0;
  GLint frameAttrLocation = 1;
  GLint inputTextureLocation = -1, brtLocation = -1, brtFadeLocation = -1;
  GLint frontDepthLocation = -1, backDepthLocation = -1, rotateLocation = -1;

  // Held in the instance so no frame allocates: one delay entry per screen,
  // indexed [x][y][z], and three displacements per screen in drawing order.
  float delays[screenarray::kMaxScreens] = {};
  float randomOffsets[screenarray::kOffsetCount] = {};
};
