// plugMain of a FreeFrameGL 1.5 plugin. No exception leaves this function.
#include "FFGLDispatch.h"

extern "C" FFMixed FF_PLUGMAIN_API plugMain(FFUInt32 functionCode, FFMixed inputValue, FFInstanceID instanceID) {
  try {
    return Dispatch(functionCode, inputValue, instanceID);
  } catch (...) {
    return kFailMixed;
  }
}
