/*
 * Keeps an effect's declared parameters in a fixed array in order of declaration and finds them by
 * a linear search on their index. Declarations write slots through Find, and the getters read them
 * the same way.
 */
#include "FFGLPluginManager.h"

#include <cstring>

void CopyName16(unsigned char* field, const char* text) {
  size_t n = strnlen(text, 16);
  memset(field, 0, 16);
  memcpy(field, text, n);
}

const CFFGLPluginManager::ParamInfo* CFFGLPluginManager::Find(FFUInt32 index) const {
  for (FFUInt32 i = 0; i < paramCount; ++i)
    if (params[i].index == index) return &params[i];
  return nullptr;
}

void CFFGLPluginManager::SetParamInfo(FFUInt32 index, const char* name, FFUInt32 type, float defaultValue) {
  // Only the standard type is clamped, so 2.5 becomes 1.0 there but stays 2.5 for other types.
  if (type == FF_TYPE_STANDARD) defaultValue = defaultValue < 0.0f ? 0.0f : defaultValue > 1.0f ? 1.0f : defaultValue;
  ParamInfo* slot = const_cast<ParamInfo*>(Find(index));
  // Declaring an index again overwrites its slot and leaves the count unchanged; a new index is
  // silently dropped once the table is full.
  if (!slot) {
    if (paramCount == kMaxParameters) return;
    slot = &params[paramCount++];
  }
  slot->index = index;
  CopyName16(reinterpret_cast<unsigned char*>(slot->name), name);
  slot->name[16] = '\0';
  slot->type = type;
  // Keeps the bit pattern, not a converted number: 1.0 is stored as 0x3F800000.
  memcpy(&slot->defaultBits, &defaultValue, 4);
}

void CFFGLPluginManager::SetParamInfo(FFUInt32 index, const char* name, FFUInt32 type, bool defaultValue) {
  SetParamInfo(index, name, type, defaultValue ? 1.0f : 0.0f);
}

const char* CFFGLPluginManager::GetParamName(FFUInt32 index) const {
  const ParamInfo* p = Find(index);
  return p ? p->name : nullptr;
}

FFUInt32 CFFGLPluginManager::GetParamType(FFUInt32 index) const {
  const ParamInfo* p = Find(index);
  return p ? p->type : FF_FAIL;
}

FFUInt32 CFFGLPluginManager::GetParamDefault(FFUInt32 index) const {
  const ParamInfo* p = Find(index);
  return p ? p->defaultBits : FF_FAIL;
}
