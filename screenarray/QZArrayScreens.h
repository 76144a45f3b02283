// QZArrayScreens.h — a 3D grid of up to 50 × 50 × 50 flat screens, each showing
// the input at its own delay, blended back layer first with a fade in depth.
//
// The class holds the 28 parameters and the GL pass; where the screens stand is
// computed by ScreenGrid, the delays by the delay patterns shared with the box
// array.
#pragma once

#include <GL/glew.h>

#include "FFGLExtensions.h"
#include "FFGLShader.h"
#include "FrameHistory.h"
#include "FreeFrameGLPlugin.h"
#include "MultisampleTarget.h"
#include "Parameters.h"
#include "ScreenGrid.h"

class QZArrayScreens : public CFreeFrameGLPlugin {
 public:
  enum Parameter : FFUInt32 {
    kSize, kRatio, kCountX, kCountY, kCountZ, kIntervalX, kIntervalY, kIntervalZ, kAutosize,
    kPositionX, kPositionY, kPositionZ, kRotateScreenX, kRotateScreenY, kRotateScreenZ, kBlendMode,
    kFov, kTransparent, kFadeSpeed, kDelayMode, kDelayValue, kOrderRevers, kRandomize, kRandomSample,
    kRotateX, kRotateY, kRotateZ, kSmoothEdges, kParameterCount
  };

  QZArrayScreens();
  ~QZArrayScreens() override;

  FFResult InitGL(const FFGLViewportStruct* viewport) override;
  FFResult DeInitGL() override;
  char* GetParameterDisplay(FFUInt32 index) override;
  FFResult SetParameter(const SetParameterStruct* parameter) override;
  FFUInt32 GetParameter(FFUInt32 index) override;
  FFResult ProcessOpenGL(ProcessOpenGLStruct* frame) override;

 private:
  void SetBlendMode() const;
  void ApplyModelview() const;
  void ComputeDelays();
  void RegenerateOffsets();
  void BuildScreenQuads();

  // Plain float parameters by index (the intervals stored times 100); the
  // quantised and boolean ones have their own fields.
  float plain[kParameterCount] = {};
  int countX = 1, countY = 1, countZ = 1;  // 1, so the default counts mark the delays dirty
  int mode = 0, delayValue = 63, seed = 0;
  float randomize = 0.0f;
  FFUInt32 autosizeBits = 0, orderBits = 0, smoothBits = 0;
  bool delaysDirty = false;
  DisplayText display;

  float aspect = 1.0f;
  FFGLExtensions extensions;
  FFGLShader shader;
  MultisampleTarget target;
  FrameHistory history;
  GLuint vertexBuffer = 0;
  GLint frameAttrLocation = 1;
  GLint inputTextureLocation = -1, brtLocation = -1, brtFadeLocation = -1;
  GLint frontDepthLocation = -1, backDepthLocation = -1, rotateLocation = -1;

  // Held in the instance so no frame allocates: one delay entry per screen,
  // indexed [x][y][z], and three displacements per screen in drawing order.
  float delays[kMaxScreens] = {};
  float randomOffsets[kOffsetCount] = {};
};
