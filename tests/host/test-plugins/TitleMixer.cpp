// QZTitleMixer: a test-only mixer as other FFGL packs have them. It needs two
// inputs and reads its "Title" parameter as text, as such a plugin does: the
// value a host sets is a pointer to the characters.
#include <GL/glew.h>

#include <string>

#include "FFGLPluginInfo.h"

namespace {

class QZTitleMixer : public CFreeFrameGLPlugin {
 public:
  QZTitleMixer() {
    SetMinInputs(2);
    SetMaxInputs(2);
    SetParamInfo(0, "Title", FF_TYPE_TEXT, 0.0f);
    SetParamInfo(1, "Mix", FF_TYPE_STANDARD, 0.5f);
  }

  FFResult InitGL(const FFGLViewportStruct*) override { return FF_SUCCESS; }
  FFResult DeInitGL() override { return FF_SUCCESS; }

  FFResult SetParameter(const SetParameterStruct* p) override {
    if (!p || p->ParameterNumber > 1) return FF_FAIL;
    if (p->ParameterNumber == 0) {
      const char* text = static_cast<const char*>(p->NewParameterValue.PointerValue);
      title = text ? text : "";
    }
    return FF_SUCCESS;
  }

  FFUInt32 GetParameter(FFUInt32) override { return 0; }

  FFResult ProcessOpenGL(ProcessOpenGLStruct* frame) override {
    // Both inputs are used without a check, as a mixer relying on its minimum does.
    glBindTexture(GL_TEXTURE_2D, frame->inputTextures[0]->Handle);
    glBindTexture(GL_TEXTURE_2D, frame->inputTextures[1]->Handle);
    glBindTexture(GL_TEXTURE_2D, 0);
    return FF_SUCCESS;
  }

 private:
  std::string title;
};

CFFGLPluginInfo info(PluginFactory<QZTitleMixer>, "QZTM", "QZTitleMixer", 1, 0, 1, 0, FF_EFFECT,
                     "QZ StarGarden version 1.2", "Test mixer of the stargarden host");

}  // namespace
