// ColourGroups.h — the colours of a 2.x plugin: parameters of one group name
// that are the red, green and blue (or hue, saturation and brightness)
// channels of one colour, with an alpha if the group has one, which hosts
// show and set as one colour.
#pragma once

#include <string>
#include <vector>

#include "core/Plugin.h"

struct ColourGroup {
  std::string name;
  bool hsb;                        // hue, saturation, brightness; else red, green, blue
  std::vector<FFUInt32> channels;  // r, g, b (or h, s, b), then alpha if there is one
};

// Every complete colour group, in the order of their first channels.
std::vector<ColourGroup> ColourGroups(const std::vector<ParameterInfo>& parameters);

// A channel's value from 0 to 1 in the parameter's own range (a 2.x range,
// else 0..1), and back.
float FromUnit(const ParameterInfo& p, float unit);
float ToUnit(const ParameterInfo& p, float value);
