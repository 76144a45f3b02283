/*
 * Finds whole colours in a flat parameter list and converts channel values to and from a 0 to 1
 * scale. The first colour channel met in a named group triggers a search of the full list for its
 * companions, so channels need not be adjacent or in order.
 */
#include "core/ColourGroups.h"

#include <algorithm>
#include <optional>

namespace {

// The parameter of this type in the group, if there is one.
std::optional<FFUInt32> Channel(const std::vector<ParameterInfo>& parameters, const std::string& group, FFUInt32 type) {
  // When a group holds two parameters of one type, the first is taken.
  for (const ParameterInfo& p : parameters)
    if (p.type == type && p.group == group) return p.index;
  return std::nullopt;
}

}  // namespace

std::vector<ColourGroup> ColourGroups(const std::vector<ParameterInfo>& parameters) {
  std::vector<ColourGroup> groups;
  for (const ParameterInfo& p : parameters) {
    const bool hsb = p.type == FF_TYPE_HUE || p.type == FF_TYPE_SATURATION || p.type == FF_TYPE_BRIGHTNESS;
    const bool rgb = p.type == FF_TYPE_RED || p.type == FF_TYPE_GREEN || p.type == FF_TYPE_BLUE;
    auto known = [&](const ColourGroup& g) { return g.name == p.group; };
    // A group already collected is skipped, so its second and third channels do not add it again.
    if (p.group.empty() || !(hsb || rgb) || std::any_of(groups.begin(), groups.end(), known)) continue;
    ColourGroup group{p.group, hsb, {}};
    for (FFUInt32 type : hsb ? std::vector<FFUInt32>{FF_TYPE_HUE, FF_TYPE_SATURATION, FF_TYPE_BRIGHTNESS}
                             : std::vector<FFUInt32>{FF_TYPE_RED, FF_TYPE_GREEN, FF_TYPE_BLUE})
      if (std::optional<FFUInt32> channel = Channel(parameters, p.group, type)) group.channels.push_back(*channel);
    // Tested before alpha is added: red, green and alpha would otherwise pass as three channels.
    if (group.channels.size() < 3) continue;  // not a whole colour
    if (std::optional<FFUInt32> alpha = Channel(parameters, p.group, FF_TYPE_ALPHA)) group.channels.push_back(*alpha);
    groups.push_back(group);
  }
  return groups;
}

float FromUnit(const ParameterInfo& p, float unit) { return p.min + unit * (p.max - p.min); }

// An empty range gives 0 instead of dividing by zero. With a range of -1 to 3, the value 0 becomes
// 0.25, and FromUnit turns that back into 0.
float ToUnit(const ParameterInfo& p, float value) { return p.max > p.min ? (value - p.min) / (p.max - p.min) : 0; }
