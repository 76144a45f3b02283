// PanelModel.h — what the live panel draws for an effect's parameters as its
// instance shows them (Instance::Parameters()): one widget each in the
// plugin's order, labelled with the display name, hidden parameters left out;
// the channels of a 2.x colour group (red, green, blue or hue, saturation,
// brightness, and alpha if it has one) as one colour editor under the group's
// name. Values stay in each parameter's own units (a 2.x range, 0..1 for 1.x).
//
//   for (const PanelWidget& w : PanelWidgets(instance.Parameters())) …
#pragma once

#include <string>
#include <vector>

#include "core/Plugin.h"

struct PanelWidget {
  enum Kind {
    kSlider,         // a number from min to max
    kIntegerSlider,  // a whole number from min to max
    kCheckbox,       // a switch
    kCombo,          // an option: its elements by name
    kText,           // a text box
    kColour,         // a colour group: parameters holds its channels in order
    kButton,         // an event, fired for one frame
  } kind;
  std::string label;
  std::vector<FFUInt32> parameters;
  bool hsb = false;  // a colour given as hue, saturation, brightness
};

std::vector<PanelWidget> PanelWidgets(const std::vector<ParameterInfo>& parameters);

// The index of the element an option's value selects, or -1 when none does.
int SelectedElement(const ParameterInfo& p, float value);
