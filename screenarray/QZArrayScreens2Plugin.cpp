// The QZArrayScreens2 plugin, the screen array's FFGL 2.1 form: its information record and factory.
#include "FFGLPluginInfo.h"
#include "QZArrayScreens2.h"

static CFFGLPluginInfo info(PluginFactory<QZArrayScreens2>, "Q2AS", "QZArrayScreens2", 2, 1, 1, 0, FF_EFFECT,
                            "QZ StarGarden version 1.2",
                            "A grid of screens showing the input at many delays, blended back to front");
