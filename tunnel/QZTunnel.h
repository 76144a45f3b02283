// QZTunnel.h — the tunnel effect: rings of quads receding along the viewing
// axis, each quad showing the input as it was some frames ago.
//
// Parameter calls only store values and raise delaysDirty; every frame captures
// the input into the history, rebuilds the rings (and the delay table when
// dirty) in the vertex buffer and draws them with one call.
#pragma once

#include "FFGLExtensions.h"
#include "FFGLShader.h"
#include "FrameHistory.h"
#include "FreeFrameGLPlugin.h"
#include "MultisampleTarget.h"

class QZTunnel : public CFreeFrameGLPlugin {
 public:
  QZTunnel();
  ~QZTunnel() override;

  FFResult InitGL(const FFGLViewportStruct* viewport) override;
  FFResult DeInitGL() override;
  char* GetParameterDisplay(FFUInt32 index) override;
  FFResult SetParameter(const SetParameterStruct* parameter) override;
  FFUInt32 GetParameter(FFUInt32 index) override;
  FFResult ProcessOpenGL(ProcessOpenGLStruct* frame) override;

  // Whether the next frame recomputes the delay table (for inspection).
  bool DelaysDirty() const { return delaysDirty; }

 private:
  void ApplyModelview();
  void ComputeDelays();
  void BuildRings();

  GLuint vertexBuffer = 0;
  FrameHistory history;
  GLint frameAttribute = -1;
  int delayMode = 0;
  int delayValue = 0;
  FFUInt32 orderReverse = 0;
  bool delaysDirty = false;
  FFGLExtensions extensions;
  FFGLShader shader;
  GLint inputTextureLocation = -1;
  float diameter = 0.0f;
  int segmentCount = 0;
  int ringCount = 0;
  float ringWidth = 0.0f;
  float imageSpan = 0.0f;
  float fov = 0.0f;
  float ringInterval = 0.0f;
  float positionX = 0.0f, positionY = 0.0f, positionZ = 0.0f;
  float rotateX = 0.0f, rotateY = 0.0f, rotateZ = 0.0f;
  FFUInt32 horizontalTexture = 0;
  FFUInt32 mirrorMode = 0;
  float* delays = nullptr;
  FFUInt32 smoothEdges = 0;
  MultisampleTarget multisample;
};
