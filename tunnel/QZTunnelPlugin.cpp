// The QZTunnel plugin: its information record and factory.
#include "FFGLPluginInfo.h"
#include "QZTunnel.h"

static CFFGLPluginInfo info(PluginFactory<QZTunnel>, "QZTU", "QZTunnel", 1, 0, 1, 0, FF_EFFECT,
                            "QZ StarGarden version 1.2", "Rings of delayed video receding into a tunnel");
