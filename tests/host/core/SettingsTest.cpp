// Parameter settings as the command line and the gallery write them: names, values and ramps.
#include <gtest/gtest.h>

#include "core/Settings.h"

// Checks how the text of a setting is split into effect, name and value, and what value a frame
// then gets. ParseSetting does the splitting, and FullName joins effect and name again.
// RequireNumbers throws for text values and events, which ParseSetting itself lets through, and
// SettingValue turns start and end into the value of one frame.
TEST(ParseSetting, KeepsTheExactNameAndReadsValuesAndRamps) {
  struct Case {
    const char* text;
    const char* effect;
    const char* name;
    float start, end;
  } cases[] = {
      {"Delay mode=0.2", "", "Delay mode", 0.2f, 0.2f},
      {"H\\V texture=1", "", "H\\V texture", 1, 1},
      {"Blue \"quoted\"=0:1", "", "Blue \"quoted\"", 0, 1},
      {"Rotate by Z=-0.5:1.5", "", "Rotate by Z", -0.5f, 1.5f},
      {" Spaces  around =.25", "", " Spaces  around ", 0.25f, 0.25f},
      {"a=b=0.75", "", "a=b", 0.75f, 0.75f},  // the value follows the last '='
      {"boxes:Delay mode=0.6", "boxes", "Delay mode", 0.6f, 0.6f},
      {"2:Count by X=0.2:0.4", "2", "Count by X", 0.2f, 0.4f},
      {"a:b:c=1", "a", "b:c", 1, 1},  // the effect ends at the first ':'
  };
  for (const Case& c : cases) {
    Setting s = ParseSetting(c.text);
    EXPECT_EQ(s.effect, c.effect) << c.text;
    EXPECT_EQ(s.name, c.name) << c.text;
    // Effect and name must join to all that stands before the last '=': "2:Count by X=0.2:0.4"
    // gives back "2:Count by X".
    EXPECT_EQ(FullName(s), std::string(c.text).substr(0, std::string(c.text).rfind('='))) << c.text;
    EXPECT_FLOAT_EQ(s.start, c.start) << c.text;
    EXPECT_FLOAT_EQ(s.end, c.end) << c.text;
  }
}

TEST(ParseSetting, RejectsTextsWithoutANameOrAValue) {
  // Event frames count from 1, so "A@0" is refused like a negative one, and 99999999999 is more
  // than a 32-bit int holds.
  for (const char* text : {"NoEquals", "=1", "A=", "A@", "@3", "A@x", "A@-1", "A@0", "A@99999999999"})
    EXPECT_THROW(ParseSetting(text), UsageError) << text;
}

TEST(ParseSetting, KeepsOtherValuesAsTextForTheParameterToJudge) {
  for (const char* text : {"A=x", "A=1:", "A=:1", "A=1:2:3", "A=nan", "A=inf", "A=0.5x", "A=#ff8000", "A=1,0,0.5"}) {
    Setting s = ParseSetting(text);
    EXPECT_FALSE(s.numeric) << text;
    // Every text here starts with "A=", so dropping two characters leaves the value as it was
    // written.
    EXPECT_EQ(s.text, std::string(text).substr(2)) << text;
    EXPECT_THROW(RequireNumbers(s), UsageError) << text;
  }
  Setting number = ParseSetting("A=0.5");
  EXPECT_TRUE(number.numeric);
  EXPECT_EQ(number.text, "0.5");  // kept too: a text parameter takes it as written
  EXPECT_NO_THROW(RequireNumbers(number));
}

TEST(ParseSetting, ReadsAnEventAtAFrame) {
  struct Case {
    const char* text;
    const char* effect;
    const char* name;
    int frame;
  } cases[] = {{"Flash@1", "", "Flash", 1}, {"Flash@30", "", "Flash", 30}, {"2:Re@start@7", "2", "Re@start", 7}};
  // The frame follows the last '@' and the effect ends at the first ':', so "2:Re@start@7" is
  // effect "2", name "Re@start", frame 7.
  for (const Case& c : cases) {
    Setting s = ParseSetting(c.text);
    EXPECT_EQ(s.effect, c.effect) << c.text;
    EXPECT_EQ(s.name, c.name) << c.text;
    EXPECT_EQ(s.eventFrame, c.frame) << c.text;
    EXPECT_THROW(RequireNumbers(s), UsageError) << c.text;
  }
  EXPECT_EQ(ParseSetting("Mail=a@3").eventFrame, -1);  // with '=', a value
}

TEST(SettingValue, RampsLinearlyFromTheFirstToTheLastFrame) {
  Setting ramp{"", "x", 0, 1};
  // Frame k of n lies k / (n - 1) of the way from start to end: frame 1 of 5 is at 1/4, and the
  // last frame reaches the end exactly.
  const float expected[] = {0, 0.25f, 0.5f, 0.75f, 1};
  for (int k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(SettingValue(ramp, k, 5), expected[k]) << k;
  Setting down{"", "x", 2, -2};
  EXPECT_FLOAT_EQ(SettingValue(down, 0, 3), 2);
  EXPECT_FLOAT_EQ(SettingValue(down, 1, 3), 0);
  EXPECT_FLOAT_EQ(SettingValue(down, 2, 3), -2);
  EXPECT_FLOAT_EQ(SettingValue(ramp, 0, 1), 0);  // a single frame shows the start
  Setting constant{"", "x", 0.3f, 0.3f};
  for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(SettingValue(constant, k, 4), 0.3f);
}
