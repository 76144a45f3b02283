// The QZTunnel2 plugin, the tunnel's FFGL 2.1 form: its information record and factory.
#include "FFGLPluginInfo.h"
#include "QZTunnel2.h"

static CFFGLPluginInfo info(PluginFactory<QZTunnel2>, "Q2TU", "QZTunnel2", 2, 1, 1, 0, FF_EFFECT,
                            "QZ StarGarden version 1.2", "Rings of delayed video receding into a tunnel");
