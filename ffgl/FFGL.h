// FFGL.h — the FreeFrameGL 1.5 binary interface in its 64-bit-safe form.
//
// Function codes, return values, capability and parameter-type codes, and the
// structures a host and a plugin exchange through plugMain. Values that are
// 32-bit travel in FFMixed::UIntValue; pointers travel in FFMixed::PointerValue.
#pragma once

#include <cstddef>
#include <cstdint>

using FFUInt32 = uint32_t;
using FFResult = uint32_t;
using FFInstanceID = void*;

union FFMixed {
  FFUInt32 UIntValue;
  void* PointerValue;
};

inline constexpr FFUInt32 FF_SUCCESS = 0;
inline constexpr FFUInt32 FF_FAIL = 0xFFFFFFFF;
inline constexpr FFUInt32 FF_TRUE = 1;
inline constexpr FFUInt32 FF_FALSE = 0;

// Function codes.
inline constexpr FFUInt32 FF_GETINFO = 0;
inline constexpr FFUInt32 FF_INITIALISE = 1;
inline constexpr FFUInt32 FF_DEINITIALISE = 2;
inline constexpr FFUInt32 FF_PROCESSFRAME = 3;
inline constexpr FFUInt32 FF_GETNUMPARAMETERS = 4;
inline constexpr FFUInt32 FF_GETPARAMETERNAME = 5;
inline constexpr FFUInt32 FF_GETPARAMETERDEFAULT = 6;
inline constexpr FFUInt32 FF_GETPARAMETERDISPLAY = 7;
inline constexpr FFUInt32 FF_SETPARAMETER = 8;
inline constexpr FFUInt32 FF_GETPARAMETER = 9;
inline constexpr FFUInt32 FF_GETPLUGINCAPS = 10;
inline constexpr FFUInt32 FF_INSTANTIATE = 11;
inline constexpr FFUInt32 FF_DEINSTANTIATE = 12;
inline constexpr FFUInt32 FF_GETEXTENDEDINFO = 13;
inline constexpr FFUInt32 FF_PROCESSFRAMECOPY = 14;
inline constexpr FFUInt32 FF_GETPARAMETERTYPE = 15;
inline constexpr FFUInt32 FF_GETINPUTSTATUS = 16;
inline constexpr FFUInt32 FF_PROCESSOPENGL = 17;
inline constexpr FFUInt32 FF_INSTANTIATEGL = 18;
inline constexpr FFUInt32 FF_DEINSTANTIATEGL = 19;
inline constexpr FFUInt32 FF_SETTIME = 20;

// Capabilities (input of FF_GETPLUGINCAPS).
inline constexpr FFUInt32 FF_CAP_16BITVIDEO = 0;
inline constexpr FFUInt32 FF_CAP_24BITVIDEO = 1;
inline constexpr FFUInt32 FF_CAP_32BITVIDEO = 2;
inline constexpr FFUInt32 FF_CAP_PROCESSFRAMECOPY = 3;
inline constexpr FFUInt32 FF_CAP_PROCESSOPENGL = 4;
inline constexpr FFUInt32 FF_CAP_SETTIME = 5;
inline constexpr FFUInt32 FF_CAP_MINIMUMINPUTFRAMES = 10;
inline constexpr FFUInt32 FF_CAP_MAXIMUMINPUTFRAMES = 11;
inline constexpr FFUInt32 FF_CAP_COPYORINPLACE = 15;

inline constexpr FFUInt32 FF_EFFECT = 0;
inline constexpr FFUInt32 FF_SOURCE = 1;
inline constexpr FFUInt32 FF_TYPE_BOOLEAN = 0;
inline constexpr FFUInt32 FF_TYPE_STANDARD = 10;
inline constexpr FFUInt32 FF_TYPE_TEXT = 100;
inline constexpr FFUInt32 FF_INPUT_NOTINUSE = 0;
inline constexpr FFUInt32 FF_INPUT_INUSE = 1;

struct PluginInfoStruct {
  FFUInt32 APIMajorVersion;
  FFUInt32 APIMinorVersion;
  unsigned char PluginUniqueID[4];
  unsigned char PluginName[16];
  FFUInt32 PluginType;
};

struct PluginExtendedInfoStruct {
  FFUInt32 PluginMajorVersion;
  FFUInt32 PluginMinorVersion;
  char* Description;
  char* About;
  FFUInt32 FreeFrameExtendedDataSize;
  void* FreeFrameExtendedDataBlock;
};

struct SetParameterStruct {
  FFUInt32 ParameterNumber;
  FFMixed NewParameterValue;
};

struct FFGLViewportStruct {
  FFUInt32 x, y, width, height;
};

struct FFGLTextureStruct {
  FFUInt32 Width, Height;
  FFUInt32 HardwareWidth, HardwareHeight;
  FFUInt32 Handle;
};

struct ProcessOpenGLStruct {
  FFUInt32 numInputTextures;
  FFGLTextureStruct** inputTextures;
  FFUInt32 HostFBO;
};

#if INTPTR_MAX == INT64_MAX  // the 64-bit layout: pointers and FFMixed widen to 8 bytes
static_assert(sizeof(FFMixed) == 8, "FFMixed is one 64-bit register");
static_assert(sizeof(PluginInfoStruct) == 32);
static_assert(sizeof(PluginExtendedInfoStruct) == 40);
static_assert(offsetof(PluginExtendedInfoStruct, FreeFrameExtendedDataBlock) == 32);
static_assert(sizeof(SetParameterStruct) == 16);
static_assert(offsetof(SetParameterStruct, NewParameterValue) == 8);
static_assert(sizeof(FFGLViewportStruct) == 16);
static_assert(sizeof(FFGLTextureStruct) == 20);
static_assert(sizeof(ProcessOpenGLStruct) == 24);
static_assert(offsetof(ProcessOpenGLStruct, HostFBO) == 16);
#else  // 32-bit: the same bits as the FreeFrame 1.5 structures
static_assert(sizeof(FFMixed) == 4);
static_assert(sizeof(PluginInfoStruct) == 32);
static_assert(sizeof(PluginExtendedInfoStruct) == 24);
static_assert(sizeof(SetParameterStruct) == 8);
static_assert(offsetof(SetParameterStruct, NewParameterValue) == 4);
static_assert(sizeof(FFGLTextureStruct) == 20);
static_assert(sizeof(ProcessOpenGLStruct) == 12);
static_assert(offsetof(ProcessOpenGLStruct, HostFBO) == 8);
#endif

// FFMixed values are built zeroed, then given their one member, so a reader of
// all 64 bits sees a clean zero-extended value.
inline FFMixed MixedValue(FFUInt32 value) {
  FFMixed m{};
  m.PointerValue = nullptr;
  m.UIntValue = value;
  return m;
}

inline FFMixed MixedPointer(const void* pointer) {
  FFMixed m{};
  m.PointerValue = const_cast<void*>(pointer);
  return m;
}

// The one export. Windows hosts call it __stdcall by the undecorated name (the
// i686 link drops the "@12" with --kill-at); elsewhere it is a plain C symbol.
#ifdef _WIN32
#define FF_PLUGMAIN_CALL __stdcall
#define FF_PLUGMAIN_API __declspec(dllexport) FF_PLUGMAIN_CALL
#else
#define FF_PLUGMAIN_CALL
#define FF_PLUGMAIN_API __attribute__((visibility("default")))
#endif
extern "C" FFMixed FF_PLUGMAIN_API plugMain(FFUInt32 functionCode, FFMixed inputValue, FFInstanceID instanceID);
