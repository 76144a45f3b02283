// The model behind the live panel's widgets, without a window: which widget
// for which parameter, colour groups as one editor, hidden parameters left
// out, and values in the parameters' own units.
#include <gtest/gtest.h>

#include "core/ColourGroups.h"
#include "live/PanelModel.h"

namespace {

// Builds a parameter whose name, exact name and display name are all the same. Range, visibility
// and elements keep ParameterInfo's own defaults, so a test that depends on one of them sets it
// afterwards. Pass an index equal to the position in the vector, as the lists below do.
ParameterInfo Parameter(FFUInt32 index, const std::string& name, FFUInt32 type, const std::string& group = "") {
  ParameterInfo p;
  p.index = index;
  p.name = p.exactName = name;
  p.type = type;
  p.defaultValue = 0;
  p.group = group;
  p.displayName = name;
  return p;
}

TEST(PanelModel, EachTypeGetsItsWidgetUnderItsDisplayNameAndHiddenOnesNone) {
  std::vector<ParameterInfo> parameters = {
      Parameter(0, "Amount", FF_TYPE_STANDARD), Parameter(1, "Shape", FF_TYPE_OPTION),
      Parameter(2, "Count", FF_TYPE_INTEGER),   Parameter(3, "Label", FF_TYPE_TEXT),
      Parameter(4, "Flash", FF_TYPE_EVENT),     Parameter(5, "Smooth", FF_TYPE_BOOLEAN),
      Parameter(6, "Secret", FF_TYPE_STANDARD), Parameter(7, "Data", FF_TYPE_BUFFER),
      Parameter(8, "Empty", FF_TYPE_OPTION),
  };
  // Now differs from the name, so the label check fails if a widget takes its label from the name
  // instead.
  parameters[0].displayName = "Amount (units)";
  // Only Shape gets elements; Empty has the same type but none, and is expected to fall back to a
  // slider.
  parameters[1].elements = {{"Circle", 10}, {"Square", 20}};
  parameters[6].visible = false;
  using W = PanelWidget;
  // Nine parameters give seven widgets, in parameter order: the hidden Secret and the buffer Data
  // have no entry here.
  const std::vector<std::pair<W::Kind, std::string>> expected = {
      {W::kSlider, "Amount (units)"}, {W::kCombo, "Shape"},  {W::kIntegerSlider, "Count"}, {W::kText, "Label"},
      {W::kButton, "Flash"},          {W::kCheckbox, "Smooth"}, {W::kSlider, "Empty"},  // no elements to choose from
  };
  const std::vector<PanelWidget> widgets = PanelWidgets(parameters);
  // Stops the test on a mismatch, because the loop indexes expected by the number of widgets.
  ASSERT_EQ(widgets.size(), expected.size());
  for (size_t i = 0; i < widgets.size(); ++i) {
    EXPECT_EQ(widgets[i].kind, expected[i].first) << i;
    EXPECT_EQ(widgets[i].label, expected[i].second) << i;
  }
}

TEST(PanelModel, ColourGroupsBecomeOneEditorWhereTheirFirstChannelStands) {
  // Tint's channels are deliberately out of order, with blue first, to separate the editor's place
  // in the panel from the order of its channels.
  const std::vector<ParameterInfo> parameters = {
      Parameter(0, "Size", FF_TYPE_STANDARD),         Parameter(1, "Tint blue", FF_TYPE_BLUE, "Tint"),
      Parameter(2, "Tint alpha", FF_TYPE_ALPHA, "Tint"), Parameter(3, "Tint red", FF_TYPE_RED, "Tint"),
      Parameter(4, "Tint green", FF_TYPE_GREEN, "Tint"), Parameter(5, "Glow hue", FF_TYPE_HUE, "Glow"),
      Parameter(6, "Glow sat", FF_TYPE_SATURATION, "Glow"), Parameter(7, "Glow bri", FF_TYPE_BRIGHTNESS, "Glow"),
      Parameter(8, "Lone red", FF_TYPE_RED, "Lone"),   Parameter(9, "Lone green", FF_TYPE_GREEN, "Lone"),
      Parameter(10, "Loose blue", FF_TYPE_BLUE),
  };
  const std::vector<PanelWidget> widgets = PanelWidgets(parameters);
  // Size, Tint, Glow, then one each for Lone red, Lone green and Loose blue: Lone lacks a blue
  // channel, and Loose blue has no group.
  ASSERT_EQ(widgets.size(), 6u);
  EXPECT_EQ(widgets[1].kind, PanelWidget::kColour);
  EXPECT_EQ(widgets[1].label, "Tint");
  EXPECT_EQ(widgets[1].parameters, (std::vector<FFUInt32>{3, 4, 1, 2}));  // red, green, blue, alpha
  EXPECT_FALSE(widgets[1].hsb);
  EXPECT_EQ(widgets[2].label, "Glow");
  EXPECT_EQ(widgets[2].parameters, (std::vector<FFUInt32>{5, 6, 7}));
  EXPECT_TRUE(widgets[2].hsb);
  // Not a whole colour: each channel a slider of its own.
  for (size_t i = 3; i < 6; ++i) EXPECT_EQ(widgets[i].kind, PanelWidget::kSlider) << widgets[i].label;
}

TEST(PanelModel, ValuesStayInTheParametersOwnUnits) {
  ParameterInfo shape = Parameter(0, "Shape", FF_TYPE_OPTION);
  shape.elements = {{"Circle", 10}, {"Square", 20}, {"Star", 30}};
  // The result is a position in elements, not a value: 20 belongs to Square, at position 1.
  EXPECT_EQ(SelectedElement(shape, 20), 1);
  EXPECT_EQ(SelectedElement(shape, 0.5f), -1);

  ParameterInfo hue = Parameter(0, "Hue", FF_TYPE_HUE);
  hue.min = 0;
  hue.max = 360;
  // Half of the range 0 to 360 is 180; the next check goes the other way, 90 / 360 = 0.25.
  EXPECT_EQ(FromUnit(hue, 0.5f), 180);
  EXPECT_EQ(ToUnit(hue, 90), 0.25f);
  const ParameterInfo red = Parameter(0, "Red", FF_TYPE_RED);  // 1.x and 2.x without a range: 0..1
  EXPECT_EQ(FromUnit(red, 0.3f), 0.3f);
}

}  // namespace
