// The QZArrayVoxels2 plugin, the voxel array's FFGL 2.1 form: its information record and factory.
#include "FFGLPluginInfo.h"
#include "QZArrayVoxels2.h"

static CFFGLPluginInfo info(PluginFactory<QZArrayVoxels2>, "Q2VO", "QZArrayVoxels2", 2, 1, 1, 0, FF_EFFECT,
                            "QZ StarGarden version 1.2",
                            "A lattice of points in depth layers, each layer showing the input at its own delay");
