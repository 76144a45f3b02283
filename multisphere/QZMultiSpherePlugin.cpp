// The QZMultiSphere plugin: its information record and factory.
#include "FFGLPluginInfo.h"
#include "QZMultiSphere.h"

static CFFGLPluginInfo info(PluginFactory<QZMultiSphere>, "QZVX", "QZMultiSphere", 1, 0, 1, 0, FF_EFFECT,
                            "QZ StarGarden version 1.2",
                            "The input on nested spheres, pushed out by its own brightness");
