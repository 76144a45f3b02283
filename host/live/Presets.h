// Presets.h — every parameter of an effect, or of each effect of a chain, by
// its exact name, in a small JSON file that `live` saves and both `live
// --preset` and `render --preset` read:
//
//   {
//     "effect": "QZTunnel",
//     "parameters": { "Count rings": 0.04, "Delay mode": 0.2, "Smooth edges": false },
//     "mappings": [ { "parameter": "Count rings", "channel": 1, "cc": 7, "fine": false, "smooth": true },
//                   { "parameter": "Smooth edges", "channel": 10, "note": 36, "smooth": false } ]
//   }
//
// A chain (or a bypassed effect) is a list of such entries in the chain's
// order, the mappings naming a later effect's parameters "2:Name":
//
//   { "chain": [ { "effect": "QZTunnel", "parameters": { … } },
//                { "effect": "QZArrayBoxes", "parameters": { … }, "bypassed": true } ] }
//
// Values are written as the shortest decimal that reads back as the same
// float, so a preset reproduces the pictures exactly; switches are true/false
// (numbers are accepted too). Text parameters are left out. The MIDI mappings
// are a key of their own, which builds that know none pass over.
#pragma once

#include <string>
#include <vector>

#include <optional>

#include "core/Plugin.h"
#include "core/Types.h"
#include "live/control/MidiMap.h"

// A parameter of one effect (link) of a chain.
struct ParameterRef {
  size_t link;
  FFUInt32 index;
};

// The parameter a name means in a chain of these plugins, as --set reads it:
// "Name" in the first that has it, "2:Name" in the second.
std::optional<ParameterRef> FindNamed(const std::vector<const Plugin*>& chain, const std::string& name);

// One effect of a preset.
struct PresetEffect {
  std::string plugin;             // the plugin file of the chain it is for
  size_t link;                    // its position in that chain, from 0
  std::vector<Setting> settings;  // by exact name, start == end
  bool bypassed = false;
};

struct Preset {
  std::vector<PresetEffect> effects;
  std::optional<std::vector<MidiMapping>> mappings;  // nothing in a preset without the key
  // Every effect's settings addressed to its position ("2:Name"), as --set takes them.
  std::vector<Setting> Settings() const;
  std::vector<size_t> Bypassed() const;
};

// Reads a preset for these plugin files, the chain: a one-effect preset is
// for the first of them whose stem it names, a chain's for the same chain.
// Throws UsageError naming the file and the parameter for an unknown name or
// a bad value, and the file and the reason for anything else (not a preset,
// for an effect or chain other than these).
Preset ReadPreset(const std::string& file, const std::vector<std::string>& plugins);

// What is written of one effect of the chain.
struct PresetValues {
  const Plugin& plugin;
  const std::vector<float>& values;  // by index
  bool bypassed = false;
};
// Writes the values, in each plugin's order (folders made as needed): one
// effect not bypassed in the first form above, else the chain's. Throws
// UsageError when the file cannot be written.
void WritePreset(const std::string& file, const std::vector<PresetValues>& chain,
                 const std::vector<MidiMapping>& mappings = {});
