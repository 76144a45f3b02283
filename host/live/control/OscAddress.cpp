/*
 * Turns parameter names into address parts, takes addresses apart again and checks preset names
 * before building a path from them.
 */
#include "live/control/OscAddress.h"

#include <cctype>
#include <cstring>

std::string OscName(const std::string& parameterName) {
  // For a name of spaces alone, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
  // result is empty.
  std::string name = parameterName.substr(0, parameterName.find_last_not_of(' ') + 1);
  std::string mangled;
  for (char c : name) {
    if (c == ' ')
      mangled += '_';
    else if (!std::strchr("#*,/?[]{}\\", c))
      mangled += c;
  }
  return mangled;
}

std::optional<ParameterAddress> SplitAddress(const std::string& address) {
  if (address.size() < 2 || address[0] != '/') return std::nullopt;
  std::string parts[4];
  size_t count = 0;
  // A longer address stops with count 4, one more than any accepted form, and gives nothing.
  for (size_t start = 1; count < 4; ++count) {
    size_t slash = address.find('/', start);
    parts[count] = address.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    // Rejects doubled and trailing slashes: "/a/b/" yields a, b and then an empty third part.
    if (parts[count].empty()) return std::nullopt;
    if (slash == std::string::npos) {
      ++count;
      break;
    }
    start = slash + 1;
  }
  if (count == 2) return ParameterAddress{parts[0], parts[1], false};
  if (count == 3 && parts[2] == "ramp") return ParameterAddress{parts[0], parts[1], true};
  return std::nullopt;
}

std::optional<std::string> PresetFileFor(const std::string& name) {
  if (name.empty() || name.size() > 64 || name[0] == '.') return std::nullopt;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && !std::strchr(" _-.", c)) return std::nullopt;
  return "presets/" + name + ".json";
}
