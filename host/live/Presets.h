// Presets.h — every parameter of one effect by its exact name, in a small
// JSON file that `live` saves and both `live --preset` and `render --preset` read:
//
//   {
//     "effect": "QZTunnel",
//     "parameters": { "Count rings": 0.04, "Delay mode": 0.2, "Smooth edges": false },
//     "mappings": [ { "parameter": "Count rings", "channel": 1, "cc": 7, "fine": false, "smooth": true },
//                   { "parameter": "Smooth edges", "channel": 10, "note": 36, "smooth": false } ]
//   }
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

struct Preset {
  std::string plugin;             // the plugin file it is for
  std::vector<Setting> settings;  // by exact name, start == end
  std::optional<std::vector<MidiMapping>> mappings;  // nothing in a preset without the key
};

// Reads a preset for the one of these plugin files whose stem it names and
// checks it against that plugin: throws UsageError naming the file and the
// parameter for an unknown name or a bad value, and the file and the reason
// for anything else (not a preset, for an effect not among them).
Preset ReadPreset(const std::string& file, const std::vector<std::string>& plugins);
// Writes the values, in the plugin's order (folders made as needed); throws
// UsageError when the file cannot be written.
void WritePreset(const std::string& file, const Plugin& plugin, const std::vector<float>& values,
                 const std::vector<MidiMapping>& mappings = {});
