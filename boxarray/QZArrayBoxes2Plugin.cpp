// The QZArrayBoxes2 plugin, the box array's FFGL 2.1 form: its information record and factory.
#include "FFGLPluginInfo.h"
#include "QZArrayBoxes2.h"

static CFFGLPluginInfo info(PluginFactory<QZArrayBoxes2>, "Q2BO", "QZArrayBoxes2", 2, 1, 1, 0, FF_EFFECT,
                            "QZ StarGarden version 1.2", "A grid of boxes showing the input at many delays");
