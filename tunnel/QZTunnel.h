// QZTunnel.h — the tunnel effect: rings of quads receding along the viewing
// axis, each quad showing the input as it was some frames ago.
//
// The parameter rows store straight into the settings the ring and delay code
// reads; a change of a delay parameter raises delaysDirty. Every frame captures
// the input into the history, rebuilds the rings (and the delay table when
// dirty) in the vertex buffer and draws them with one call.
#pragma once

#include "EffectPlugin.h"
#include "FFGLExtensions.h"
#include "FFGLShader.h"
#include "FrameHistory.h"
#include "Matrix.h"
#include "MultisampleTarget.h"
#include "TunnelGeometry.h"

class QZTunnel : public EffectPlugin {
 public:
  enum Parameter : FFUInt32 {
    kDiameter, kQuality, kFrames, kWidth, kCountRings, kRingsInterval, kFov,
    kPositionX, kPositionY, kPositionZ, kRotateX, kRotateY, kRotateZ,
    kHorizontalTexture, kMirrorMode, kDelayMode, kDelayValue, kOrderReverse, kSmoothEdges
  };

  QZTunnel();

  FFResult InitGL(const FFGLViewportStruct* viewport) override;
  FFResult DeInitGL() override;
  FFResult ProcessOpenGL(ProcessOpenGLStruct* frame) override;

  // Whether the next frame recomputes the delay table (for inspection).
  bool DelaysDirty() const { return delaysDirty; }

 protected:
  void ParameterChanged(FFUInt32 index) override;
  // The camera: GlMatrix for the fixed-function stack, Matrix4 for a uniform.
  template <class M>
  void ApplyModelview(M& m) const;
  void ComputeDelays();
  void BuildRings();

  tunnel::RingSettings rings;
  tunnel::DelaySettings delaySettings;
  float fov = 0.0f;
  float positionX = 0.0f, positionY = 0.0f, positionZ = 0.0f;
  float rotateX = 0.0f, rotateY = 0.0f, rotateZ = 0.0f;
  bool smoothEdges = false;
  bool delaysDirty = false;

  FFGLExtensions extensions;
  FFGLShader shader;
  FrameHistory history;
  MultisampleTarget multisample;
  GLuint vertexBuffer = 0;
  GLint frameAttribute = -1;
  GLint inputTextureLocation = -1;
  float delays[tunnel::kDelayTableSize] = {};
};
