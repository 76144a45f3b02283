// QZFontanScreens.h — a fountain of up to 5000 flat screens thrown out of a jet
// and pulled by gravity, each showing the input live or, with "Freeze", the
// frame of its emission.
//
// The class holds the 19 parameters and the GL pass; the screens themselves
// move in FountainSimulation, on plain memory.
#pragma once

#include <GL/glew.h>

#include <memory>

#include "EffectPlugin.h"
#include "FFGLExtensions.h"
#include "FFGLShader.h"
#include "FountainSimulation.h"
#include "FrameHistory.h"
#include "Matrix.h"

class QZFontanScreens : public EffectPlugin {
 public:
  enum Parameter : FFUInt32 {
    kSize, kRatio, kCount, kDensity, kSpeed, kDispersion, kGravity, kEyeX, kEyeY, kEyeZ,
    kFontanX, kFontanY, kFontanZ, kRotateH, kRotateV, kFov, kBright, kFreeze, kBlend
  };

  QZFontanScreens();

  FFResult InitGL(const FFGLViewportStruct* viewport) override;
  FFResult DeInitGL() override;
  FFResult ProcessOpenGL(ProcessOpenGLStruct* frame) override;

 protected:
  void ParameterChanged(FFUInt32 index) override;
  // The end of InitGL, once the program, the vertex buffer and the history's
  // names exist: the ring, the history shaped, the screens parked.
  FFResult StartScreens();
  // With the program bound: blending or the depth test, the brightness, this
  // frame's simulation uploaded to the vertex buffer and the history bound on
  // unit 0. Returns the vertex count to draw.
  GLsizei PrepareScreens();
  // A new all-zero image on the history's names, slice 0 attached for capture.
  virtual bool ReshapeHistory(int width, int height, int depth);
  // Re-shapes the history for the "Freeze" state on the names InitGL made:
  // 512 × 256 × 128 while frozen, one 1024 × 1024 slice otherwise. Empties it.
  bool ConfigureHistory();
  // Re-shapes the history if "Freeze" went off or on since the last shaping.
  bool ApplyFreezeChanges();
  // The camera: GlMatrix for the fixed-function stack, Matrix4 for a uniform.
  template <class M>
  void ApplyCamera(M& m) const;
  fountain::HistorySlice CurrentSlice() const { return {history.writeIndex, history.depth, history.halfSlice}; }

  fountain::FountainSettings settings{};
  float size = 0.5f, ratio = 0.5f;
  float eyeX = 0.5f, eyeY = 0.5f, eyeZ = 0.0f;
  float fov = 0.5f, bright = 1.0f;
  bool freeze = false, blend = true;
  bool freezeWasOn = false;  // the on/off state of "Freeze" before its latest value
  // Left by "Freeze" changes for the next frame: hosts may set parameters without
  // a current context, so the history is re-shaped there, not in SetParameter.
  bool historyStale = false;       // went off or on since the history was shaped
  bool writeIndexStale = false;    // went off since then: writing restarts at slice 0

  FFGLExtensions extensions;
  FFGLShader shader;
  FrameHistory history;
  GLuint vertexBuffer = 0;
  GLint frameAttrLocation = 1;
  GLint inputTextureLocation = -1, brtLocation = -1;
  bool glReady = false;

  fountain::Emitter emitter;                  // outlives a DeInitGL/InitGL cycle
  std::unique_ptr<fountain::ScreenRing> ring;  // InitGL to DeInitGL
};
