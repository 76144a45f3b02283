// The dispatch behind plugMain. Global queries are answered from the
// information record and a prototype instance; instance calls go to the
// effect's virtual operations.
#include "FFGLDispatch.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_set>

#include "FFGLPluginInfo.h"

namespace {

// Owned, so that a host unloading the plugin without FF_DEINITIALISE (or after
// a global query that rebuilt it) does not leak it. Built once however many
// host threads ask at the same time; FF_DEINITIALISE while another thread still
// queries the plugin remains the host's fault.
std::unique_ptr<CFreeFrameGLPlugin> prototype;
std::mutex prototypeLock;

// The instances this plugin made and has not deleted: calling through any
// other id would crash the host. Hosts may call from several threads, each on
// its own context.
std::mutex liveLock;
std::unordered_set<CFreeFrameGLPlugin*> live;

void SetLive(CFreeFrameGLPlugin* instance, bool alive) {
  std::lock_guard<std::mutex> hold(liveLock);
  if (alive)
    live.insert(instance);
  else
    live.erase(instance);
}

bool EnsurePrototype() {
  std::lock_guard<std::mutex> hold(prototypeLock);
  if (prototype) return true;
  const CFFGLPluginInfo* record = CFFGLPluginInfo::Current();
  if (!record) return false;
  CFreeFrameGLPlugin* created = nullptr;
  if (record->GetFactory()(&created) != FF_SUCCESS || !created) return false;
  prototype.reset(created);
  return true;
}

FFUInt32 Capability(FFUInt32 cap) {
  switch (cap) {
    case FF_CAP_PROCESSOPENGL: return FF_TRUE;
    case FF_CAP_MINIMUMINPUTFRAMES: return static_cast<FFUInt32>(prototype->GetMinInputs());
    case FF_CAP_MAXIMUMINPUTFRAMES: return static_cast<FFUInt32>(prototype->GetMaxInputs());
    default: return FF_FALSE;
  }
}

// Builds an instance, gives it every declared default in index order, then
// starts its GL side. Nothing is left behind on failure, an exception included.
FFMixed InstantiateGL(const FFGLViewportStruct* viewport) {
  const CFFGLPluginInfo* record = CFFGLPluginInfo::Current();
  if (!record || !viewport || !EnsurePrototype()) return kFailMixed;
  CFreeFrameGLPlugin* created = nullptr;
  if (record->GetFactory()(&created) != FF_SUCCESS || !created) return kFailMixed;
  std::unique_ptr<CFreeFrameGLPlugin> instance(created);
  for (FFUInt32 i = 0; i < prototype->GetNumParams(); ++i) {
    SetParameterStruct p{};
    p.ParameterNumber = i;
    p.NewParameterValue = MixedValue(prototype->GetParamDefault(i));
    if (instance->SetParameter(&p) == FF_FAIL) return kFailMixed;
  }
  FFGLViewportStruct copy = *viewport;
  FFResult started = FF_FAIL;
  try {
    started = instance->InitGL(&copy);
  } catch (...) {
  }
  if (started != FF_SUCCESS) {
    instance->DeInitGL();
    return kFailMixed;
  }
  SetLive(instance.get(), true);
  return MixedPointer(instance.release());
}

FFMixed DispatchTo(FFUInt32 code, FFMixed input, CFreeFrameGLPlugin* instance) {
  const FFUInt32 index = input.UIntValue;  // hosts set only the low 32 bits
  switch (code) {
    case FF_GETINFO: {
      const CFFGLPluginInfo* record = CFFGLPluginInfo::Current();
      return record ? MixedPointer(record->GetPluginInfo()) : kFailMixed;
    }
    case FF_INITIALISE: return MixedValue(EnsurePrototype() ? FF_SUCCESS : FF_FAIL);
    case FF_DEINITIALISE: {
      std::lock_guard<std::mutex> hold(prototypeLock);
      prototype.reset();
      return MixedValue(FF_SUCCESS);
    }
    case FF_GETNUMPARAMETERS: return EnsurePrototype() ? MixedValue(prototype->GetNumParams()) : kFailMixed;
    case FF_GETPARAMETERNAME: return EnsurePrototype() ? MixedPointer(prototype->GetParamName(index)) : kFailMixed;
    case FF_GETPARAMETERDEFAULT: return EnsurePrototype() ? MixedValue(prototype->GetParamDefault(index)) : kFailMixed;
    case FF_GETPARAMETERTYPE: return EnsurePrototype() ? MixedValue(prototype->GetParamType(index)) : kFailMixed;
    case FF_GETPLUGINCAPS: return EnsurePrototype() ? MixedValue(Capability(index)) : kFailMixed;
    case FF_GETEXTENDEDINFO: {
      const CFFGLPluginInfo* record = CFFGLPluginInfo::Current();
      return record ? MixedPointer(record->GetPluginExtendedInfo()) : kFailMixed;
    }
    case FF_INSTANTIATEGL: return InstantiateGL(static_cast<const FFGLViewportStruct*>(input.PointerValue));
    default: break;
  }
  if (!instance) return kFailMixed;
  switch (code) {
    case FF_GETPARAMETERDISPLAY: return MixedPointer(instance->GetParameterDisplay(index));
    case FF_SETPARAMETER: {
      auto* p = static_cast<const SetParameterStruct*>(input.PointerValue);
      return MixedValue(instance->SetParameter(p));
    }
    case FF_GETPARAMETER: return MixedValue(instance->GetParameter(index));
    case FF_GETINPUTSTATUS: return MixedValue(instance->GetInputStatus(index));
    case FF_PROCESSOPENGL: {
      auto* frame = static_cast<ProcessOpenGLStruct*>(input.PointerValue);
      return frame ? MixedValue(instance->ProcessOpenGL(frame)) : kFailMixed;
    }
    case FF_DEINSTANTIATEGL:
      SetLive(instance, false);
      instance->DeInitGL();
      delete instance;
      return MixedValue(FF_SUCCESS);
    case FF_SETTIME: {
      auto* time = static_cast<const double*>(input.PointerValue);
      return time ? MixedValue(instance->SetTime(*time)) : kFailMixed;
    }
    default: return kFailMixed;  // CPU processing, CPU instances and every unknown code
  }
}

}  // namespace

CFreeFrameGLPlugin* LiveInstance(FFInstanceID id) {
  std::lock_guard<std::mutex> hold(liveLock);
  auto found = live.find(static_cast<CFreeFrameGLPlugin*>(id));
  return found == live.end() ? nullptr : *found;
}

CFreeFrameGLPlugin* Prototype() { return EnsurePrototype() ? prototype.get() : nullptr; }

// Any id that is no live instance, the failure sentinel of FF_INSTANTIATEGL
// included, counts as none.
FFMixed Dispatch(FFUInt32 code, FFMixed input, FFInstanceID instanceID) {
  return DispatchTo(code, input, LiveInstance(instanceID));
}
