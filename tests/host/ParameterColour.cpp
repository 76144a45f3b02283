// QZParameterColour: a test-only effect whose picture is its parameters. It
// fills the host's framebuffer with the colour (Red, H\V texture, Blue), so a
// read-back pixel shows exactly what the host set, and it fails a frame whose
// red is above 1, so the tests can break a render half way.
#include <GL/glew.h>

#include "FFGLPluginInfo.h"
#include "Parameters.h"

namespace {

class QZParameterColour : public CFreeFrameGLPlugin {
 public:
  QZParameterColour() {
    SetMinInputs(1);
    SetMaxInputs(1);
    SetParamInfo(0, "Red", FF_TYPE_STANDARD, 0.25f);
    SetParamInfo(1, "H\\V texture", FF_TYPE_STANDARD, 0.5f);
    SetParamInfo(2, "Blue \"quoted\"", FF_TYPE_STANDARD, 0.75f);
  }

  FFResult InitGL(const FFGLViewportStruct*) override { return FF_SUCCESS; }
  FFResult DeInitGL() override { return FF_SUCCESS; }

  FFResult SetParameter(const SetParameterStruct* p) override {
    if (!p || p->ParameterNumber > 2) return FF_FAIL;
    colour[p->ParameterNumber] = ParameterFloat(p);
    return FF_SUCCESS;
  }

  FFUInt32 GetParameter(FFUInt32 index) override { return index > 2 ? FF_FAIL : FloatBits(colour[index]); }

  char* GetParameterDisplay(FFUInt32 index) override {
    return index > 2 ? nullptr : display.Write(static_cast<int>(colour[index] * 100));
  }

  FFResult ProcessOpenGL(ProcessOpenGLStruct*) override {
    if (colour[0] > 1) return FF_FAIL;
    glClearColor(colour[0], colour[1], colour[2], 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
    return FF_SUCCESS;
  }

 private:
  float colour[3] = {};
  DisplayText display;
};

CFFGLPluginInfo info(PluginFactory<QZParameterColour>, "QZPC", "QZParameterColou", 1, 0, 1, 0, FF_EFFECT,
                     "QZ StarGarden version 1.2", "Test effect of the stargarden host");

}  // namespace
