// FFGLPluginInfo.h — the plugin information record.
//
// Each plugin defines exactly one static CFFGLPluginInfo at file scope; its
// constructor registers it, so plugMain can answer FF_GETINFO before anything
// else has run:
//
//   static CFFGLPluginInfo info(PluginFactory<QZTunnel>, "QZTU", "QZTunnel", 1, 0, 1, 0,
//                               FF_EFFECT, "QZ StarGarden version 1.2", "About text");
//
// The id is exactly four characters and the name at most 16, as the record
// holds them: anything else does not build, rather than being cut.
#pragma once

#include <cstddef>
#include <new>

#include "FreeFrameGLPlugin.h"

using FactoryFunction = FFResult (*)(CFreeFrameGLPlugin** instance);

// The factory of one effect class: a new instance, or FF_FAIL and null when it
// cannot be allocated or constructed.
template <class Effect>
FFResult PluginFactory(CFreeFrameGLPlugin** instance) {
  try {
    *instance = new (std::nothrow) Effect();
  } catch (...) {
    *instance = nullptr;
  }
  return *instance ? FF_SUCCESS : FF_FAIL;
}

class CFFGLPluginInfo {
 public:
  template <size_t IdSize, size_t NameSize>
  CFFGLPluginInfo(FactoryFunction factory, const char (&id)[IdSize], const char (&name)[NameSize], FFUInt32 apiMajor,
                  FFUInt32 apiMinor, FFUInt32 pluginMajor, FFUInt32 pluginMinor, FFUInt32 type,
                  const char* description, const char* about)
      : CFFGLPluginInfo(factory, apiMajor, apiMinor, pluginMajor, pluginMinor, type, description, about) {
    static_assert(IdSize == 5, "a plugin id is exactly four characters");
    static_assert(NameSize <= 17, "a plugin name has at most 16 characters");
    SetIdentity(id, name);
  }
  ~CFFGLPluginInfo();
  CFFGLPluginInfo(const CFFGLPluginInfo&) = delete;
  CFFGLPluginInfo& operator=(const CFFGLPluginInfo&) = delete;

  const PluginInfoStruct* GetPluginInfo() const { return &info; }
  const PluginExtendedInfoStruct* GetPluginExtendedInfo() const { return &extendedInfo; }
  FactoryFunction GetFactory() const { return factory; }

  // The record plugMain answers from: the last one constructed in this library.
  static const CFFGLPluginInfo* Current();

 private:
  CFFGLPluginInfo(FactoryFunction factory, FFUInt32 apiMajor, FFUInt32 apiMinor, FFUInt32 pluginMajor,
                  FFUInt32 pluginMinor, FFUInt32 type, const char* description, const char* about);
  void SetIdentity(const char* id, const char* name);

  PluginInfoStruct info;
  PluginExtendedInfoStruct extendedInfo;
  FactoryFunction factory;
};
