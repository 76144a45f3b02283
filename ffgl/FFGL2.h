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
inline constexpr FFUInt32 FF_GET_PARAMETER_EVENTS = 46;
inline constexpr FFUInt32 FF_GET_PARAM_GROUP = 50;
inline constexpr FFUInt32 FF_GET_PARAM_DISPLAY_NAME = 51;

// The plugin type 2.x adds beside FF_EFFECT and FF_SOURCE: a mixer of its inputs.
inline constexpr FFUInt32 FF_MIXER = 2;

// Parameter types new since 1.5. Since 2.1 a parameter with a range (FF_GET_RANGE)
// carries values in its range, not 0..1.
inline constexpr FFUInt32 FF_TYPE_EVENT = 1;
inline constexpr FFUInt32 FF_TYPE_RED = 2;
inline constexpr FFUInt32 FF_TYPE_GREEN = 3;
inline constexpr FFUInt32 FF_TYPE_BLUE = 4;
inline constexpr FFUInt32 FF_TYPE_XPOS = 5;
inline constexpr FFUInt32 FF_TYPE_YPOS = 6;
inline constexpr FFUInt32 FF_TYPE_OPTION = 11;
inline constexpr FFUInt32 FF_TYPE_BUFFER = 12;
inline constexpr FFUInt32 FF_TYPE_INTEGER = 13;
inline constexpr FFUInt32 FF_TYPE_FILE = 14;
inline constexpr FFUInt32 FF_TYPE_HUE = 200;
inline constexpr FFUInt32 FF_TYPE_SATURATION = 201;
inline constexpr FFUInt32 FF_TYPE_BRIGHTNESS = 202;
inline constexpr FFUInt32 FF_TYPE_ALPHA = 203;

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

// Input of FF_GET_PARAM_GROUP and FF_GET_PARAM_DISPLAY_NAME: the plugin copies
// the text into address, at most maxToWrite bytes, without a terminating nul.
struct GetStringStruct {
  FFUInt32 parameterNumber;
  char* address;
  FFUInt32 maxToWrite;
};

// Input of FF_GET_PARAMETER_EVENTS: the host offers room for numEvents
// events; the plugin writes what changed since it was last asked and sets
// numEvents to the count written. The flags say what to read again.
using FFUInt64 = uint64_t;
inline constexpr FFUInt64 FF_EVENT_FLAG_VISIBILITY = 0x01;
inline constexpr FFUInt64 FF_EVENT_FLAG_DISPLAY_NAME = 0x02;
inline constexpr FFUInt64 FF_EVENT_FLAG_VALUE = 0x04;
inline constexpr FFUInt64 FF_EVENT_FLAG_ELEMENTS = 0x08;
struct ParamEventStruct {
  FFUInt32 ParameterNumber;
  FFUInt64 eventFlags;
};
struct GetParamEventsStruct {
  FFUInt32 numEvents;
  ParamEventStruct* events;
};

static_assert(sizeof(SetBeatinfoStruct) == 8);
static_assert(offsetof(GetStringStruct, address) == sizeof(void*) && sizeof(GetStringStruct) == 3 * sizeof(void*));
static_assert(sizeof(GetRangeStruct) == 12 && offsetof(GetRangeStruct, range) == 4);
static_assert(sizeof(GetListElementStruct) == 8);
static_assert(offsetof(GetParamEventsStruct, events) == sizeof(void*) && sizeof(GetParamEventsStruct) == 2 * sizeof(void*));
// Pointers widen on 64-bit targets; on i686 the host information is two 4-byte pointers.
static_assert(sizeof(SetHostinfoStruct) == 2 * sizeof(void*) && offsetof(SetHostinfoStruct, version) == sizeof(void*));
#if defined(__x86_64__) || defined(_M_X64)
static_assert(sizeof(SetHostinfoStruct) == 16);
static_assert(sizeof(ParamEventStruct) == 16 && offsetof(ParamEventStruct, eventFlags) == 8);
#elif defined(__i386__) || defined(_M_IX86)
static_assert(sizeof(SetHostinfoStruct) == 8);
#endif
