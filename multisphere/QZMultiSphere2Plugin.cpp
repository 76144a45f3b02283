// The QZMultiSphere2 plugin, the multi-sphere's FFGL 2.1 form: its information record and factory.
#include "FFGLPluginInfo.h"
#include "QZMultiSphere2.h"

static CFFGLPluginInfo info(PluginFactory<QZMultiSphere2>, "Q2VX", "QZMultiSphere2", 2, 1, 1, 0, FF_EFFECT,
                            "QZ StarGarden version 1.2",
                            "The input on nested spheres, pushed out by its own brightness");
