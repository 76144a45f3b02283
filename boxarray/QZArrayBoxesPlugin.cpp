// The QZArrayBoxes plugin: its information record and factory.
#include "FFGLPluginInfo.h"
#include "QZArrayBoxes.h"

static CFFGLPluginInfo info(PluginFactory<QZArrayBoxes>, "QZBO", "QZArrayOfBoxes", 1, 0, 1, 0, FF_EFFECT,
                            "QZ StarGarden version 1.2", "A grid of boxes showing the input at many delays");
