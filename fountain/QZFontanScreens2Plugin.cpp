// The QZFontanScreens2 plugin, the fountain's FFGL 2.1 form: its information record and factory.
#include "FFGLPluginInfo.h"
#include "QZFontanScreens2.h"

static CFFGLPluginInfo info(PluginFactory<QZFontanScreens2>, "Q2SC", "QZFontanScreens2", 2, 1, 1, 0, FF_EFFECT,
                            "QZ StarGarden version 1.2",
                            "A fountain of screens thrown from a jet under gravity, showing the input live or frozen");
