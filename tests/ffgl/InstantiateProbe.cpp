// Instantiates one plugin on a fresh context and says whether it worked; the
// tests run it in its own process so that Mesa reads MESA_EXTENSION_OVERRIDE.
#include <cstdio>

#include "core/GlContext.h"
#include "core/Plugin.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  GlContext context;
  Plugin plugin(argv[1]);
  try {
    Instance instance(plugin, 64, 64);
  } catch (const PluginError&) {
    return 1;
  }
  return 0;
}
