/*
 * Fills the two structures a host reads and registers the record through one shared pointer, set
 * on construction and cleared on destruction.
 */
#include "FFGLPluginInfo.h"

#include <cstdlib>
#include <cstring>

namespace {
// Constant-initialised before any constructor runs, so a file-scope record elsewhere can register
// itself whatever the initialisation order.
const CFFGLPluginInfo* current = nullptr;

char* CopyText(const char* text) { return text ? strdup(text) : nullptr; }
}  // namespace

CFFGLPluginInfo::CFFGLPluginInfo(FactoryFunction factory, FFUInt32 apiMajor, FFUInt32 apiMinor,
                                 FFUInt32 pluginMajor, FFUInt32 pluginMinor, FFUInt32 type, const char* description,
                                 const char* about)
    : info{}, extendedInfo{}, factory(factory) {
  info.APIMajorVersion = apiMajor;
  info.APIMinorVersion = apiMinor;
  info.PluginType = type;
  extendedInfo.PluginMajorVersion = pluginMajor;
  extendedInfo.PluginMinorVersion = pluginMinor;
  extendedInfo.Description = CopyText(description);
  extendedInfo.About = CopyText(about);
  current = this;
}

void CFFGLPluginInfo::SetIdentity(const char* id, const char* name) {
  // Copies no terminator; the public constructor's check guarantees the four characters.
  memcpy(info.PluginUniqueID, id, 4);
  CopyName16(info.PluginName, name);
}

CFFGLPluginInfo::~CFFGLPluginInfo() {
  free(extendedInfo.Description);
  free(extendedInfo.About);
  // A record that a later one replaced must not unregister its successor.
  if (current == this) current = nullptr;
}

const CFFGLPluginInfo* CFFGLPluginInfo::Current() { return current; }
