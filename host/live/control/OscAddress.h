// OscAddress.h — how OSC addresses name the live session's parameters and
// presets: "/EFFECT/PARAMETER", EFFECT the effect's position (1, 2, …), short
// name or plugin file name, PARAMETER its name as OscName writes it.
//
//   OscName("Count rings ")                 // "Count_rings"
//   SplitAddress("/tunnel/Count_rings/ramp") // {"tunnel", "Count_rings", true}
//   PresetFileFor("dusk")                   // "presets/dusk.json"; nothing for "../x"
#pragma once

#include <optional>
#include <string>

// The parameter name in an address: trailing spaces dropped, spaces turned
// into '_', and the characters OSC reserves for patterns and paths
// (#*,/?[]{} and \) dropped.
std::string OscName(const std::string& parameterName);

struct ParameterAddress {
  std::string effect, parameter;
  bool ramp;  // "/EFFECT/PARAMETER/ramp"
};
// The two or three parts of a parameter's address; nothing for any other form.
std::optional<ParameterAddress> SplitAddress(const std::string& address);

// The preset file a name sent from outside may load: presets/NAME.json for a
// plain name (letters, digits, space, '_', '-', '.'; not starting with '.';
// at most 64 characters), so no name reaches a file outside the folder.
std::optional<std::string> PresetFileFor(const std::string& name);
