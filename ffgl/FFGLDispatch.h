// FFGLDispatch.h — what plugMain does, shared by the entry points of the two
// FFGL generations a plugin can be built for.
//
// FFGLMain.cpp (FreeFrameGL 1.5) passes every call to Dispatch. FFGL2Main.cpp
// (FFGL 2.1) answers its generation's own codes from Prototype() and the live
// instance, and passes the rest to Dispatch as the 1.5 code they stand for.
#pragma once

#include "FreeFrameGLPlugin.h"

// The answer to one plugMain call; FF_FAIL for every code it does not know.
// May throw: the entry point catches.
FFMixed Dispatch(FFUInt32 code, FFMixed input, FFInstanceID instanceID);
// The prototype instance, built on first use; null when it cannot be built.
CFreeFrameGLPlugin* Prototype();
// The instance an id names, or null for an id that names no live instance of
// this plugin (one a host kept after FF_DEINSTANTIATEGL, made up, or took from
// another plugin).
CFreeFrameGLPlugin* LiveInstance(FFInstanceID id);

inline const FFMixed kFailMixed = MixedValue(FF_FAIL);
