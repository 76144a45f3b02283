// The plugMain fuzzer: one plugin, named on the command line before libFuzzer's
// own arguments, driven by PlugMainScript on a headless Mesa context.
//
//   build-fuzz/fuzz/plugmain_fuzzer --plugin=build-fuzz/plugins/QZTunnel.so -max_total_time=60 CORPUS
//
// At exit it prints the plugMain calls it made, for the run's figures.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "PlugMainScript.h"
#include "core/GlContext.h"

namespace {

GlContext* context = nullptr;
PlugMainScript* script = nullptr;

void ReportCalls() {
  if (script) fprintf(stderr, "plugMain calls: %llu\n", static_cast<unsigned long long>(script->Calls()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  std::string plugin;
  for (int i = 1; i < *argc; ++i) {
    if (strncmp((*argv)[i], "--plugin=", 9) != 0) continue;
    plugin = (*argv)[i] + 9;
    for (int j = i; j + 1 < *argc; ++j) (*argv)[j] = (*argv)[j + 1];  // libFuzzer must not see it
    --*argc;
    break;
  }
  if (plugin.empty()) {
    fprintf(stderr, "usage: %s --plugin=PLUGIN.so [libFuzzer options] [CORPUS...]\n", (*argv)[0]);
    exit(2);
  }
  void* library = dlopen(plugin.c_str(), RTLD_NOW | RTLD_LOCAL);
  auto plugMain = library ? reinterpret_cast<FFMixed (*)(FFUInt32, FFMixed, FFInstanceID)>(dlsym(library, "plugMain"))
                          : nullptr;
  if (!plugMain) {
    fprintf(stderr, "%s: not an FFGL plugin: %s\n", plugin.c_str(), library ? "no plugMain" : dlerror());
    exit(2);
  }
  context = new GlContext();  // kept for the whole run, like the plugin
  script = new PlugMainScript(plugMain);
  plugMain(FF_INITIALISE, MixedValue(0), nullptr);
  atexit(ReportCalls);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  script->Play(data, size);
  return 0;
}
