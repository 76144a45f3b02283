// QZParameterColour: a test-only effect whose picture is its parameters. It
// fills the host's framebuffer with the colour (Red, H\V texture, Blue), so a
// read-back pixel shows exactly what the host set, and it fails a frame whose
// red is above 1, so the tests can break a render half way.
// Built again as QZColourSource (COLOUR_SOURCE: a source plugin, which fails a
// frame given any input since a host must give it none) and as QZFutureColour
// (its record says FFGL API 2.1, which a 1.x host must refuse).
#include <GL/glew.h>

#include "FFGLPluginInfo.h"
#include "Parameters.h"

namespace {

#ifdef COLOUR_SOURCE
constexpr FFUInt32 kInputs = 0, kType = FF_SOURCE;
#else
constexpr FFUInt32 kInputs = 1, kType = FF_EFFECT;
#endif
#ifndef API_MAJOR
#define API_MAJOR 1
#define API_MINOR 0
#endif
#ifndef PLUGIN_NAME
#define PLUGIN_ID "QZPC"
#define PLUGIN_NAME "QZParameterColou"
#endif

class QZParameterColour : public CFreeFrameGLPlugin {
 public:
  QZParameterColour() {
    SetMinInputs(kInputs);
    SetMaxInputs(kInputs);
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

  FFResult ProcessOpenGL(ProcessOpenGLStruct* frame) override {
    if (colour[0] > 1 || frame->numInputTextures != kInputs) return FF_FAIL;
    glClearColor(colour[0], colour[1], colour[2], 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
    return FF_SUCCESS;
  }

 private:
  float colour[3] = {};
  DisplayText display;
};

CFFGLPluginInfo info(PluginFactory<QZParameterColour>, PLUGIN_ID, PLUGIN_NAME, API_MAJOR, API_MINOR, 1, 0, kType,
                     "QZ StarGarden version 1.2", "Test effect of the stargarden host");

}  // namespace
