// The QZFontanOfScreen plugin: its information record and factory.
#include "FFGLPluginInfo.h"
#include "QZFontanScreens.h"

static CFFGLPluginInfo info(PluginFactory<QZFontanScreens>, "QZSC", "QZFontanOfScreen", 1, 0, 1, 0, FF_EFFECT,
                            "QZ StarGarden version 1.2",
                            "A fountain of screens thrown from a jet under gravity, showing the input live or frozen");
