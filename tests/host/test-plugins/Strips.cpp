// QZNaiveCopy, QZSplitMixer, QZThreeInputs: test-only plugins drawn as many
// plugins of other packs draw. Built with INPUT_COUNT 1, 2 and 3: input i
// fills the i-th vertical strip of the output, sampled over texture
// coordinates 0..1 whatever the texture's padding, so a padded texture shows
// its picture shrunk into the lower left. "Litter" (its name padded with spaces
// to 16 characters, as some packs do) makes a frame leave OpenGL changed, as a
// plugin that breaks the rule to clean up does.
#include <GL/glew.h>

#include "FFGLPluginInfo.h"
#include "Parameters.h"

#ifndef INPUT_COUNT
#define INPUT_COUNT 1
#endif

namespace {

class Strips : public CFreeFrameGLPlugin {
 public:
  Strips() {
    SetMinInputs(INPUT_COUNT);
    SetMaxInputs(INPUT_COUNT);
    SetParamInfo(0, "Litter          ", FF_TYPE_BOOLEAN, false);
  }

  FFResult InitGL(const FFGLViewportStruct*) override { return FF_SUCCESS; }
  FFResult DeInitGL() override {
    glDeleteTextures(1, &litterTexture);
    return FF_SUCCESS;
  }

  FFResult SetParameter(const SetParameterStruct* p) override {
    if (!p || p->ParameterNumber != 0) return FF_FAIL;
    litter = p->NewParameterValue.UIntValue;
    return FF_SUCCESS;
  }
  FFUInt32 GetParameter(FFUInt32 index) override { return index == 0 ? litter : FF_FAIL; }

  FFResult ProcessOpenGL(ProcessOpenGLStruct* frame) override {
    if (frame->numInputTextures < INPUT_COUNT) return FF_FAIL;
    glEnable(GL_TEXTURE_2D);
    for (int i = 0; i < INPUT_COUNT; ++i) {
      const float left = -1 + 2.0f * i / INPUT_COUNT, right = -1 + 2.0f * (i + 1) / INPUT_COUNT;
      const float s0 = static_cast<float>(i) / INPUT_COUNT, s1 = static_cast<float>(i + 1) / INPUT_COUNT;
      glBindTexture(GL_TEXTURE_2D, frame->inputTextures[i]->Handle);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glBegin(GL_QUADS);
      glTexCoord2f(s0, 0), glVertex2f(left, -1);
      glTexCoord2f(s1, 0), glVertex2f(right, -1);
      glTexCoord2f(s1, 1), glVertex2f(right, 1);
      glTexCoord2f(s0, 1), glVertex2f(left, 1);
      glEnd();
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    if (IsOn(litter)) Litter();
    return FF_SUCCESS;
  }

 private:
  // State a next plugin that trusts OpenGL's defaults would draw wrongly with.
  void Litter() {
    if (!litterTexture) glGenTextures(1, &litterTexture);
    glActiveTexture(GL_TEXTURE1);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, litterTexture);
    glMatrixMode(GL_TEXTURE);
    glScalef(3, 3, 1);
    glMatrixMode(GL_PROJECTION);
    glScalef(0.5f, 0.25f, 1);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
    glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_GREATER);
    glDepthMask(GL_FALSE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT_AND_BACK);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 2, 2);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glPointSize(7);
    glColor4f(1, 0, 0, 0.5f);
    glPixelStorei(GL_PACK_ALIGNMENT, 8);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    glClearColor(1, 0, 1, 1);
  }

  FFUInt32 litter = 0;
  GLuint litterTexture = 0;
};

CFFGLPluginInfo info(PluginFactory<Strips>, PLUGIN_ID, PLUGIN_NAME, 1, 500, 1, 0, FF_EFFECT,
                     "QZ StarGarden version 1.2", "Test plugin of the stargarden host");

}  // namespace
