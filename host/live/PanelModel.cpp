/*
 * Turns a list of parameters into the widgets that stand for them, in one pass that settles colour
 * groups before choosing a widget by type. It also finds which element of an option a value
 * selects.
 */
#include "live/PanelModel.h"

#include <algorithm>

#include "core/ColourGroups.h"

std::vector<PanelWidget> PanelWidgets(const std::vector<ParameterInfo>& parameters) {
  std::vector<PanelWidget> widgets;
  const std::vector<ColourGroup> colours = ColourGroups(parameters);
  for (const ParameterInfo& p : parameters) {
    // Buffer and file parameters get no widget even when they are visible.
    if (!p.visible || p.type == FF_TYPE_BUFFER || p.type == FF_TYPE_FILE) continue;
    auto group = std::find_if(colours.begin(), colours.end(), [&](const ColourGroup& g) {
      return std::find(g.channels.begin(), g.channels.end(), p.index) != g.channels.end();
    });
    if (group != colours.end()) {
      if (group->channels.front() == p.index)  // the editor stands where its first channel does
        widgets.push_back({PanelWidget::kColour, group->name, group->channels, group->hsb});
      // A group's later channels add nothing of their own, since the one editor carries them all.
      continue;
    }
    // An option without elements falls through to a slider, as does a type not named here.
    PanelWidget::Kind kind = p.type == FF_TYPE_BOOLEAN                           ? PanelWidget::kCheckbox
                             : p.type == FF_TYPE_INTEGER                         ? PanelWidget::kIntegerSlider
                             : p.type == FF_TYPE_OPTION && !p.elements.empty()   ? PanelWidget::kCombo
                             : p.type == FF_TYPE_TEXT                            ? PanelWidget::kText
                             : p.type == FF_TYPE_EVENT                           ? PanelWidget::kButton
                                                                                 : PanelWidget::kSlider;
    widgets.push_back({kind, p.displayName, {p.index}, false});
  }
  return widgets;
}

int SelectedElement(const ParameterInfo& p, float value) {
  // The comparison is exact and the first match wins, so a value between two elements gives -1.
  for (size_t e = 0; e < p.elements.size(); ++e)
    if (p.elements[e].value == value) return static_cast<int>(e);
  return -1;
}
