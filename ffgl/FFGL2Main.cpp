// plugMain of an FFGL 2.1 plugin: the 2.x start code, resize, host, time, beat
// and sample-rate information, parameter ranges, and modes offered as options;
// every other code is answered as in the 1.5 form. No exception leaves this
// function.
#include "FFGL2.h"
#include "FFGLDispatch.h"

namespace {

// Values stay in 0..1 as in the 1.5 form, so a preset means the same in both.
FFMixed Range(GetRangeStruct* query) {
  CFreeFrameGLPlugin* prototype = Prototype();
  if (!query || !prototype || query->parameterNumber >= prototype->GetNumParams()) return kFailMixed;
  query->range = {0.0f, 1.0f};
  return MixedValue(FF_SUCCESS);
}

FFMixed ParameterType(FFUInt32 index) {
  CFreeFrameGLPlugin* prototype = Prototype();
  if (!prototype) return kFailMixed;
  return MixedValue(prototype->GetParamElementCount(index) > 0 ? FF_TYPE_OPTION : prototype->GetParamType(index));
}

FFMixed Element(FFUInt32 code, const GetListElementStruct* element) {
  CFreeFrameGLPlugin* prototype = Prototype();
  if (!element || !prototype) return kFailMixed;
  if (element->ElementNumber >= prototype->GetParamElementCount(element->ParameterNumber)) return kFailMixed;
  if (code == FF_GET_PARAMETER_ELEMENT_NAME)
    return MixedPointer(prototype->GetParamElementName(element->ParameterNumber, element->ElementNumber));
  return MixedValue(prototype->GetParamElementValue(element->ParameterNumber, element->ElementNumber));
}

FFMixed KeepClock(FFUInt32 code, const void* value, CFreeFrameGLPlugin* instance) {
  if (!instance || !value) return kFailMixed;
  if (code == FF_SETTIME) {
    instance->hostClock.seconds = *static_cast<const double*>(value);
  } else {
    const auto* beat = static_cast<const SetBeatinfoStruct*>(value);
    instance->hostClock.bpm = beat->bpm;
    instance->hostClock.barPhase = beat->barPhase;
  }
  return MixedValue(FF_SUCCESS);
}

FFMixed Answer(FFUInt32 code, FFMixed input, FFInstanceID instanceID) {
  const FFUInt32 index = input.UIntValue;  // hosts set only the low 32 bits
  switch (code) {
    case FF_INITIALISE: return kFailMixed;  // a 1.x host must not start a 2.x plugin
    case FF_INITIALISE_V2: return Dispatch(FF_INITIALISE, input, instanceID);
    case FF_GETPARAMETERTYPE: return ParameterType(index);
    case FF_GETPARAMETER: {
      // An option reads back as the value of its element, which selects it again.
      CFreeFrameGLPlugin* instance = LiveInstance(instanceID);
      if (!instance || !instance->GetParamElementCount(index)) return Dispatch(code, input, instanceID);
      return MixedValue(instance->GetParamElementValue(index, instance->GetParamSelectedElement(index)));
    }
    case FF_GET_NUM_PARAMETER_ELEMENTS: {
      CFreeFrameGLPlugin* prototype = Prototype();
      return prototype && index < prototype->GetNumParams() ? MixedValue(prototype->GetParamElementCount(index))
                                                            : kFailMixed;
    }
    case FF_GET_PARAMETER_ELEMENT_NAME:
    case FF_GET_PARAMETER_ELEMENT_VALUE:
      return Element(code, static_cast<const GetListElementStruct*>(input.PointerValue));
    case FF_GET_RANGE: return Range(static_cast<GetRangeStruct*>(input.PointerValue));
    case FF_GET_PARAMETER_VISIBILITY: {
      CFreeFrameGLPlugin* prototype = Prototype();
      return prototype && index < prototype->GetNumParams() ? MixedValue(FF_TRUE) : kFailMixed;
    }
    // As FFGL 2 plugins do, the time and beat are kept and the host and sample
    // rate accepted, though the effects draw by none of them; they read the
    // host's viewport every frame, so a resize needs nothing.
    case FF_SETTIME:
    case FF_SET_BEATINFO: return KeepClock(code, input.PointerValue, LiveInstance(instanceID));
    case FF_RESIZE: return LiveInstance(instanceID) && input.PointerValue ? MixedValue(FF_SUCCESS) : kFailMixed;
    case FF_SET_HOSTINFO: return input.PointerValue ? MixedValue(FF_SUCCESS) : kFailMixed;
    case FF_SET_SAMPLERATE: return MixedValue(FF_SUCCESS);
    default: return Dispatch(code, input, instanceID);
  }
}

}  // namespace

extern "C" FFMixed FF_PLUGMAIN_API plugMain(FFUInt32 functionCode, FFMixed inputValue, FFInstanceID instanceID) {
  try {
    return Answer(functionCode, inputValue, instanceID);
  } catch (...) {
    return kFailMixed;
  }
}
