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
  // A parameter whose values have names: FFGL 2 hosts offer it as a list of
  // options. The count of names (0 for none), each name, the 32 float bits
  // that select it (FF_FAIL beyond the count), and the one selected now.
  virtual FFUInt32 GetParamElementCount(FFUInt32 index) { (void)index; return 0; }
  virtual const char* GetParamElementName(FFUInt32 index, FFUInt32 element) { (void)index, (void)element; return nullptr; }
  virtual FFUInt32 GetParamElementValue(FFUInt32 index, FFUInt32 element) { (void)index, (void)element; return FF_FAIL; }
  virtual FFUInt32 GetParamSelectedElement(FFUInt32 index) { (void)index; return 0; }

  // The time and beat an FFGL 2 host tells the instance before every frame
  // (FF_SETTIME, FF_SET_BEATINFO), kept as FFGL 2 plugins keep them; the 1.5
  // forms refuse FF_SETTIME and never hear of the beat.
  struct HostClock {
    double seconds = 0.0;
    float bpm = 0.0f;
    float barPhase = 0.0f;
  };
  HostClock hostClock;
};
