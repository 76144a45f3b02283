// An effect the kit must refuse to build: compiled on its own by the tests
// below, once as it stands (it builds) and once with each mistake.
#include "EffectPlugin.h"
#include "FFGLPluginInfo.h"

class Misuse : public EffectPlugin {
 public:
  Misuse() {
#ifdef THIRTY_THREE_PARAMETERS
#define EXTRA_ROW , Float(32, "One too many", 0.0f, value)
#else
#define EXTRA_ROW
#endif
#define EIGHT_ROWS(n)                                                                                         \
  Float(n, "p", 0.0f, value), Float(n + 1, "p", 0.0f, value), Float(n + 2, "p", 0.0f, value),                  \
      Float(n + 3, "p", 0.0f, value), Float(n + 4, "p", 0.0f, value), Float(n + 5, "p", 0.0f, value),          \
      Float(n + 6, "p", 0.0f, value), Float(n + 7, "p", 0.0f, value)
    DeclareParameters({EIGHT_ROWS(0), EIGHT_ROWS(8), EIGHT_ROWS(16), EIGHT_ROWS(24) EXTRA_ROW});
  }
  FFResult InitGL(const FFGLViewportStruct*) override { return FF_SUCCESS; }
  FFResult DeInitGL() override { return FF_SUCCESS; }
  FFResult ProcessOpenGL(ProcessOpenGLStruct*) override { return FF_FAIL; }

 private:
  float value = 0.0f;
};

#ifdef FIVE_CHARACTER_ID
static CFFGLPluginInfo info(PluginFactory<Misuse>, "QZMIS", "Misuse", 1, 0, 1, 0, FF_EFFECT, "", "");
#elif defined(SEVENTEEN_CHARACTER_NAME)
static CFFGLPluginInfo info(PluginFactory<Misuse>, "QZMI", "QZMisuseOfTheKit!", 1, 0, 1, 0, FF_EFFECT, "", "");
#else
static CFFGLPluginInfo info(PluginFactory<Misuse>, "QZMI", "QZMisuseOfTheKi", 1, 0, 1, 0, FF_EFFECT, "", "");
#endif
