// FreeFrameGLPlugin.h — the base class of every effect.
//
// plugMain forwards instance calls to these virtual operations, declared in the
// slot order hosts and the kit rely on. Effects override what they need; SetTime
// and GetInputStatus keep their defaults.
#pragma once

#include "FFGLPluginManager.h"

class CFreeFrameGLPlugin : public CFFGLPluginManager {
 public:
  ~CFreeFrameGLPlugin() override = default;

  virtual FFResult InitGL(const FFGLViewportStruct* viewport) = 0;
  virtual FFResult DeInitGL() = 0;
  // A NUL-terminated text that stays valid until the next call, or null.
  virtual char* GetParameterDisplay(FFUInt32 index) { (void)index; return nullptr; }
  virtual FFResult SetParameter(const SetParameterStruct* parameter) = 0;
  // The value as 32 float bits, or FF_FAIL.
  virtual FFUInt32 GetParameter(FFUInt32 index) = 0;
  virtual FFResult ProcessOpenGL(ProcessOpenGLStruct* frame) = 0;
  virtual FFResult SetTime(double time) { (void)time; return FF_FAIL; }
  // FF_INPUT_INUSE for every input the effect takes, FF_FAIL beyond.
  virtual FFUInt32 GetInputStatus(FFUInt32 index) {
    return index < static_cast<FFUInt32>(GetMaxInputs()) ? FF_INPUT_INUSE : FF_FAIL;
  }
};
