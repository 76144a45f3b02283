// The QZArrayOfVoxels plugin: its information record and factory.
#include "FFGLPluginInfo.h"
#include "QZArrayVoxels.h"

static CFFGLPluginInfo info(PluginFactory<QZArrayVoxels>, "QZVO", "QZArrayOfVoxels", 1, 0, 1, 0, FF_EFFECT,
                            "QZ StarGarden version 1.2",
                            "A lattice of points in depth layers, each layer showing the input at its own delay");
