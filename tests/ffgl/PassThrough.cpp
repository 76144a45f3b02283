// QZPassThrough: the test-only effect built with the kit. It draws its input
// straight into the host's framebuffer, so the host's own pipeline can be
// measured and checked, and it refuses InitGL unless every parameter already
// holds its declared default.
#include "FFGLExtensions.h"
#include "FFGLPluginInfo.h"
#include "FrameHistory.h"
#include "Parameters.h"
#include "StartUp.h"

namespace {

const char* const kModeNames[] = {"Low", "Mid", "High"};

class QZPassThrough : public CFreeFrameGLPlugin {
 public:
  QZPassThrough() {
    SetMinInputs(1);
    SetMaxInputs(1);
    SetParamInfo(1, "Mode", FF_TYPE_STANDARD, 0.5f);  // declared before index 0 on purpose
    SetParamInfo(0, "Count", FF_TYPE_STANDARD, 0.04f);
    SetParamInfo(2, "Switch", FF_TYPE_BOOLEAN, true);
    SetParamInfo(3, "Level", FF_TYPE_STANDARD, 1.5f);
    SetParamInfo(4, "A name longer than sixteen", FF_TYPE_STANDARD, 0.25f);
  }

  FFResult InitGL(const FFGLViewportStruct*) override {
    if (RunStartUpChecks(true) != FF_SUCCESS) return FF_FAIL;
    if (count != 4 || mode != 1 || !IsOn(switchBits) || level != 1.0f || longNamed != 0.25f) return FF_FAIL;
    extensions.Initialize();
    if (!extensions.multitexture || !extensions.shaderObjects) return FF_FAIL;
    return FF_SUCCESS;
  }

  FFResult DeInitGL() override { return FF_SUCCESS; }

  FFResult SetParameter(const SetParameterStruct* p) override {
    if (!p || p->ParameterNumber > 4) return FF_FAIL;
    float v = ParameterFloat(p);
    switch (p->ParameterNumber) {
      case 0: count = QuantiseCount(v, 99, 1); break;
      case 1: mode = QuantiseMode(v, 3); break;
      case 2: switchBits = p->NewParameterValue.UIntValue; break;
      case 3: level = v; break;
      case 4: longNamed = v; break;
    }
    return FF_SUCCESS;
  }

  FFUInt32 GetParameter(FFUInt32 index) override {
    switch (index) {
      case 0: return FloatBits(CountValue(count, 99, 1));
      case 1: return FloatBits(ModeValue(mode, 3));
      case 2: return switchBits;
      case 3: return FloatBits(level);
      case 4: return FloatBits(longNamed);
      default: return FF_FAIL;
    }
  }

  char* GetParameterDisplay(FFUInt32 index) override {
    if (index == 0) return display.Write(count);
    if (index == 1) return const_cast<char*>(kModeNames[mode]);
    return nullptr;
  }

  FFResult ProcessOpenGL(ProcessOpenGLStruct* frame) override {
    if (!HasInputTexture(*frame)) return FF_FAIL;
    // Like many plugins, it trusts the rule that a frame starts from OpenGL's
    // defaults: the quad covers the viewport only under identity matrices.
    const FFGLTextureStruct& input = *frame->inputTextures[0];
    const TexExtent extent = TexCoordExtent(input);
    const float s = static_cast<float>(extent.s), t = static_cast<float>(extent.t);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, input.Handle);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex2f(-1, -1);
    glTexCoord2f(s, 0), glVertex2f(1, -1);
    glTexCoord2f(s, t), glVertex2f(1, 1);
    glTexCoord2f(0, t), glVertex2f(-1, 1);
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    return FF_SUCCESS;
  }

 private:
  FFGLExtensions extensions;
  DisplayText display;
  int count = 0, mode = 0;
  FFUInt32 switchBits = 0;
  float level = -1.0f, longNamed = -1.0f;
};

CFFGLPluginInfo info(PluginFactory<QZPassThrough>, "QZPT", "QZPassThroughTes", 1, 0, 1, 0, FF_EFFECT,
                     "QZ StarGarden version 1.2", "Test effect of the QZ StarGarden kit");

}  // namespace
