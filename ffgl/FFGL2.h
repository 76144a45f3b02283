// FFGL2.h — what FFGL 2.x adds to the FreeFrameGL interface of FFGL.h.
//
// A 2.x plugin reports API 2.1 in its information record, starts on
// FF_INITIALISE_V2 and refuses FF_INITIALISE, so that a 1.x host cannot start
// it. The structures below travel as the pointer of FFMixed.
#pragma once

#include "FFGL.h"

inline constexpr FFUInt32 FF_RESIZE = 23;
inline constexpr FFUInt32 FF_GET_NUM_PARAMETER_ELEMENTS = 31;
inline constexpr FFUInt32 FF_INITIALISE_V2 = 34;
inline constexpr FFUInt32 FF_GET_PARAMETER_ELEMENT_NAME = 35;
inline constexpr FFUInt32 FF_GET_PARAMETER_ELEMENT_VALUE = 36;
inline constexpr FFUInt32 FF_SET_BEATINFO = 38;
inline constexpr FFUInt32 FF_SET_HOSTINFO = 39;
inline constexpr FFUInt32 FF_SET_SAMPLERATE = 40;
inline constexpr FFUInt32 FF_GET_RANGE = 41;
inline constexpr FFUInt32 FF_GET_PARAMETER_VISIBILITY = 45;

inline constexpr FFUInt32 FF_TYPE_OPTION = 11;

// Input of FF_SET_BEATINFO: beats per minute and the phase through the current bar, 0..1.
struct SetBeatinfoStruct {
  float bpm;
  float barPhase;
};

// Input of FF_SET_HOSTINFO.
struct SetHostinfoStruct {
  const char* name;
  const char* version;
};

// Input of FF_GET_RANGE: the plugin fills range for parameterNumber.
struct RangeStruct {
  float min;
  float max;
};
struct GetRangeStruct {
  FFUInt32 parameterNumber;
  RangeStruct range;
};

// Input of FF_GET_PARAMETER_ELEMENT_NAME and _VALUE: one element of an option parameter.
struct GetListElementStruct {
  FFUInt32 ParameterNumber;
  FFUInt32 ElementNumber;
};

static_assert(sizeof(SetBeatinfoStruct) == 8);
static_assert(sizeof(GetRangeStruct) == 12 && offsetof(GetRangeStruct, range) == 4);
static_assert(sizeof(GetListElementStruct) == 8);
// Pointers widen on 64-bit targets; on i686 the host information is two 4-byte pointers.
static_assert(sizeof(SetHostinfoStruct) == 2 * sizeof(void*) && offsetof(SetHostinfoStruct, version) == sizeof(void*));
#if defined(__x86_64__) || defined(_M_X64)
static_assert(sizeof(SetHostinfoStruct) == 16);
#elif defined(__i386__) || defined(_M_IX86)
static_assert(sizeof(SetHostinfoStruct) == 8);
#endif
