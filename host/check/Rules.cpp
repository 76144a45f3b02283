// The rules the groups apply to what a plugin answers, apart from any GL.
#include <cstring>

#include "check/Groups.h"

// Accepts ASCII 0x20 to 0x7e, so the bytes of UTF-8 letters are refused. An empty text passes,
// which is why InformationFaults tests for an empty name itself.
bool Printable(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c > 0x7e) return false;
  return true;
}

std::vector<std::string> InformationFaults(const PluginInfoStruct& info) {
  std::vector<std::string> faults;
  if (info.APIMajorVersion < 1 || info.APIMajorVersion > 2)
    faults.push_back("API major version " + std::to_string(info.APIMajorVersion) + ": FFGL has 1 and 2");
  // The length of 4 is given because the id needs no terminator; a zero byte stays in the string
  // and fails Printable.
  const std::string id(reinterpret_cast<const char*>(info.PluginUniqueID), 4);
  if (!Printable(id)) faults.push_back("the id is not four printable characters");
  const char* nameBytes = reinterpret_cast<const char*>(info.PluginName);
  // A name that fills its 16 bytes needs no terminator: strnlen then stops at 16.
  const std::string name(nameBytes, strnlen(nameBytes, 16));
  if (name.empty()) faults.push_back("no name");
  if (!Printable(name)) faults.push_back("the name has characters that are not printable");
  const FFUInt32 lastType = info.APIMajorVersion >= 2 ? kMixerType : FF_SOURCE;
  if (info.PluginType > lastType) faults.push_back("unknown plugin type " + std::to_string(info.PluginType));
  return faults;
}

std::vector<std::string> TextFaults(const char* text, size_t length, const std::string& what) {
  // The answer may be the number FF_FAIL in place of an address, so this test must come before
  // strnlen reads through it.
  if (!text || reinterpret_cast<uintptr_t>(text) == FF_FAIL) return {};
  // Looks one byte past the limit: with length 15, a size of 16 means that none of the first 16
  // bytes is a terminator.
  const size_t size = strnlen(text, length + 1);
  if (size > length) return {what + " is not a terminated text of at most " + std::to_string(length) + " characters"};
  for (size_t i = 0; i < size; ++i)  // UTF-8 allowed: only control characters are refused
    if (static_cast<unsigned char>(text[i]) < 0x20 || text[i] == 0x7f)
      return {what + " has control characters"};
  return {};
}

bool KnownParameterType(FFUInt32 type, FFUInt32 generation) {
  switch (type) {
    case FF_TYPE_BOOLEAN: case FF_TYPE_EVENT: case FF_TYPE_RED: case FF_TYPE_GREEN: case FF_TYPE_BLUE:
    case FF_TYPE_XPOS: case FF_TYPE_YPOS: case FF_TYPE_STANDARD: case FF_TYPE_TEXT: case FF_TYPE_HUE:
    case FF_TYPE_SATURATION: case FF_TYPE_BRIGHTNESS:
      return true;
    case FF_TYPE_OPTION: case FF_TYPE_BUFFER: case FF_TYPE_INTEGER: case FF_TYPE_FILE: case FF_TYPE_ALPHA:
      return generation >= 2;
    default:
      return false;
  }
}
