// The QZFontanOfScreen plugin: its information record and factory. Hosts know
// it by this id and name ("Fontan" and all): kept exactly on purpose.
#include "FFGLPluginInfo.h"
#include "QZFontanScreens.h"

static CFFGLPluginInfo info(PluginFactory<QZFontanScreens>, "QZSC", "QZFontanOfScreen", 1, 0, 1, 0, FF_EFFECT,
                            "QZ StarGarden version 1.2",
                            "A fountain of screens thrown from a jet under gravity, showing the input live or frozen");
