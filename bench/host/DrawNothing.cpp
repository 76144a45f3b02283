// QZDrawNothing: a bench-only effect that accepts every frame and draws
// nothing, so that a render through it costs the host's own work alone
// (decoding, conversions, upload, clear, read-back, encoding).
#include "FFGLPluginInfo.h"

namespace {

class QZDrawNothing : public CFreeFrameGLPlugin {
 public:
  QZDrawNothing() {
    SetMinInputs(1);
    SetMaxInputs(1);
  }
  FFResult InitGL(const FFGLViewportStruct*) override { return FF_SUCCESS; }
  FFResult DeInitGL() override { return FF_SUCCESS; }
  FFResult SetParameter(const SetParameterStruct*) override { return FF_FAIL; }
  FFUInt32 GetParameter(FFUInt32) override { return FF_FAIL; }
  FFResult ProcessOpenGL(ProcessOpenGLStruct* frame) override {
    return frame->numInputTextures >= 1 && frame->inputTextures && frame->inputTextures[0] ? FF_SUCCESS : FF_FAIL;
  }
};

CFFGLPluginInfo info(PluginFactory<QZDrawNothing>, "QZDN", "QZDrawNothing", 1, 0, 1, 0, FF_EFFECT,
                     "QZ StarGarden version 1.2", "Bench effect: draws nothing");

}  // namespace
