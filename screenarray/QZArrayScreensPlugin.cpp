// The QZArrayOfScreens plugin: its information record and factory.
#include "FFGLPluginInfo.h"
#include "QZArrayScreens.h"

static CFFGLPluginInfo info(PluginFactory<QZArrayScreens>, "QZAS", "QZArrayOfScreens", 1, 0, 1, 0, FF_EFFECT,
                            "QZ StarGarden version 1.2",
                            "A grid of screens showing the input at many delays, blended back to front");
