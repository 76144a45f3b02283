// Plugins broken the way third-party plugins break, for the command's tests.
// With CRASH_IN_GETINFO FF_GETINFO writes through a null pointer, with
// HANG_IN_GETINFO it never returns; with NO_PLUGMAIN the library exports no
// entry point at all. Otherwise they answer like an effect with no parameters.
#include <unistd.h>

#include "FFGL.h"

#ifdef NO_PLUGMAIN
extern "C" __attribute__((visibility("default"))) int notAnFfglPlugin() { return 0; }
#else
extern "C" __attribute__((visibility("default"))) FFMixed plugMain(FFUInt32 code, FFMixed, FFInstanceID) {
  switch (code) {
    case FF_GETINFO:
#ifdef CRASH_IN_GETINFO
      *static_cast<volatile int*>(nullptr) = 1;
#endif
#ifdef HANG_IN_GETINFO
      for (;;) pause();
#endif
      return MixedValue(FF_FAIL);
    case FF_INITIALISE: return MixedValue(FF_SUCCESS);
    case FF_GETNUMPARAMETERS: return MixedValue(0);
    default: return MixedValue(FF_FAIL);
  }
}
#endif
