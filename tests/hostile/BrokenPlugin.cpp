// Plugins broken the way third-party plugins break, for the command's tests.
// With CRASH_IN_GETINFO FF_GETINFO writes through a null pointer, with
// HANG_IN_GETINFO it never returns; with NO_PLUGMAIN the library exports no
// entry point at all. With SIGNAL_IN_FRAME (a signal number) it is an effect
// that draws nothing for two frames and dies of that signal in the third;
// with HANG_IN_FRAME it never returns from the third.
// Otherwise they answer like an effect with no parameters.
#include <signal.h>
#include <unistd.h>

#include "FFGL.h"

#if defined(SIGNAL_IN_FRAME) || defined(HANG_IN_FRAME)
#define BREAKS_IN_FRAME
#endif

#ifdef BREAKS_IN_FRAME
namespace {
PluginInfoStruct info{1, 500, {'Q', 'Z', 'B', 'K'}, "QZBroken", FF_EFFECT};
int frames = 0;
}  // namespace
#endif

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
#ifdef BREAKS_IN_FRAME
      return MixedPointer(&info);
    case FF_INSTANTIATEGL: return MixedPointer(&info);
    case FF_DEINSTANTIATEGL: return MixedValue(FF_SUCCESS);
    case FF_PROCESSOPENGL:
      if (++frames < 3) return MixedValue(FF_SUCCESS);
#ifdef HANG_IN_FRAME
      for (;;) pause();
#else
      if (SIGNAL_IN_FRAME == SIGSEGV) *static_cast<volatile int*>(nullptr) = 1;
      raise(SIGNAL_IN_FRAME);
      return MixedValue(FF_FAIL);
#endif
#endif
      return MixedValue(FF_FAIL);
    case FF_INITIALISE: return MixedValue(FF_SUCCESS);
    case FF_GETNUMPARAMETERS: return MixedValue(0);
    default: return MixedValue(FF_FAIL);
  }
}
#endif
