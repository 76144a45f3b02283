// The box array's information record and 25 parameters, through plugMain as a
// host sees them.
#include <cstring>
#include <optional>
#include <string>

#include "GlTest.h"
#include "Parameters.h"
#include "QZArrayBoxes.h"
#include "core/Plugin.h"

namespace {

// GoogleTest builds a fresh fixture for each test, so every test loads the plugin anew and creates
// its own instance where it needs one; no setting carries over.
class BoxesPlugMain : public GlTest {
 protected:
  Plugin plugin{PluginPath("QZArrayBoxes")};
};

// The names are matched as spelled here, "RotateCibe Z" and "Order revers" included:
// SetReadBackAndDisplay looks parameters up by these same strings.
TEST_F(BoxesPlugMain, NamesTypesAndDefaults) {
  const FFUInt32 S = FF_TYPE_STANDARD, B = FF_TYPE_BOOLEAN;
  ExpectParameterTable(plugin, {{"Size", S, 0.5f},          {"Ratio", S, 0.5f},         {"Count by X", S, 0.1f},
                    {"Count by Y", S, 0.12f},   {"Count by Z", S, 0.1f},    {"Interval by X", S, 0.12f},
                    {"Interval by Y", S, 0.12f}, {"Interval by Z", S, 0.12f}, {"Position by X", S, 0.5f},
                    {"Position by Y", S, 0.5f}, {"Position by Z", S, 0.0f}, {"RotateCube X", S, 0.5f},
                    {"RotateCube Y", S, 0.5f},  {"RotateCibe Z", S, 0.5f},  {"Fov", S, 0.5f},
                    {"Only front", B, 0.0f},    {"Flip back", B, 0.0f},     {"Front shift", B, 0.0f},
                    {"Delay mode", S, 0.0f},    {"Delay value", S, 0.5f},   {"Order revers", B, 0.0f},
                    {"Rotate X", S, 0.5f},      {"Rotate Y", S, 0.5f},      {"Rotate Z", S, 0.5f},
                    {"Smooth edges", B, 0.0f}});
}

// After instantiation the host has applied every default.
TEST_F(BoxesPlugMain, DefaultsReadBackQuantised) {
  Instance boxes(plugin, 64, 64);
  // A count is 1 + 39 · value with the fraction dropped: 0.1 gives 4.9, so 4, and 0.12 gives 5.68,
  // so 5.
  EXPECT_EQ(boxes.Display(QZArrayBoxes::kCountX), "4");
  EXPECT_EQ(boxes.Display(QZArrayBoxes::kCountY), "5");
  EXPECT_EQ(boxes.Display(QZArrayBoxes::kCountZ), "4");
  // A count reads back as (count − 1) / 39, not as the default that was sent: 4 boxes give 3/39
  // instead of 0.1.
  EXPECT_EQ(boxes.Get("Count by X"), 3.0f / 39);
  EXPECT_EQ(boxes.Get("Count by Y"), static_cast<float>(4.0 / 39));
  // 0.5 · 127 = 63.5 is cut to step 63, so the value read is slightly below one half.
  EXPECT_EQ(boxes.Get("Delay value"), static_cast<float>(63.0 / 127));
  EXPECT_EQ(boxes.Display(QZArrayBoxes::kDelayMode), "Off");
  EXPECT_EQ(boxes.Get("Delay mode"), 0.0f);
  // Intervals and "Fov" have no steps, so their defaults come back exactly.
  EXPECT_EQ(boxes.Get("Interval by X"), 0.12f);
  EXPECT_EQ(boxes.Get("Fov"), 0.5f);
}

TEST_F(BoxesPlugMain, SetReadBackAndDisplay) {
  Instance boxes(plugin, 64, 64);
  // The rows run in order on one instance, each overwriting what earlier rows set for the same
  // parameter. The mode is ten times the value, truncated: 0.75 gives 7.5, so mode 7, which reads
  // back as 0.7. The 0.7 rows depend on a product finer than float, where 6.99999988 would round
  // up to 7.
  struct Case {
    const char* name;
    FFUInt32 sent;                    // the 32 bits the host sends
    FFUInt32 readBack;                // what GetParameter answers afterwards
    std::optional<std::string> text;  // what GetParameterDisplay answers
  } cases[] = {
      {"Count by X", FloatBits(1.0f), FloatBits(1.0f), "40"},
      {"Count by X", FloatBits(0.0f), FloatBits(0.0f), "1"},
      {"Count by Y", FloatBits(2.0f), FloatBits(1.0f), "40"},  // clamped into the buffers
      {"Count by Z", FloatBits(0.5f), FloatBits(static_cast<float>(19.0 / 39)), "20"},  // 20.5 truncated
      {"Delay mode", FloatBits(0.7f), FloatBits(0.6f), "CHESS"},                       // 6.99999988
      {"Delay mode", FloatBits(0.75f), FloatBits(0.7f), "RANDX"},
      {"Delay mode", FloatBits(0.7f), FloatBits(0.6f), "CHESS"},  // the value read for mode 7, sent back
      {"Delay mode", FloatBits(0.9f), FloatBits(0.8f), "RANDY"},
      {"Delay mode", FloatBits(1.0f), FloatBits(1.0f), "RANDXYZ"},
      {"Delay mode", FloatBits(0.4f), FloatBits(0.4f), "Z1Z2Z3Z4"},
      {"Delay value", FloatBits(1.0f), FloatBits(1.0f), std::nullopt},
      {"Delay value", FloatBits(0.3f), FloatBits(static_cast<float>(38.0 / 127)), std::nullopt},  // 38.1
      {"Interval by Z", FloatBits(0.3f), FloatBits(0.3f), std::nullopt},
      {"Size", FloatBits(2.5f), FloatBits(2.5f), std::nullopt},  // plain floats are stored as received
      {"Position by Z", FloatBits(-1.0f), FloatBits(-1.0f), std::nullopt},
      {"RotateCibe Z", FloatBits(0.25f), FloatBits(0.25f), std::nullopt},
      {"Only front", FloatBits(1.0f), FloatBits(1.0f), std::nullopt},
      {"Order revers", FloatBits(1.0f), FloatBits(1.0f), std::nullopt},
      {"Smooth edges", FloatBits(1.0f), FloatBits(1.0f), std::nullopt},
      {"Smooth edges", 0x80000000u, 0x80000000u, std::nullopt},  // negative zero kept as sent
      {"Front shift", 0x3F000001u, 0x3F000001u, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " set to bits " << std::hex << c.sent);
    FFUInt32 index = plugin.ParameterIndex(c.name);
    // A refused set ends the test here, since the read-back would then describe an older value.
    ASSERT_EQ(boxes.SetBits(index, c.sent), FF_SUCCESS);
    // Compared as integers, because as floats negative zero would equal zero and the sign bit
    // would go unchecked.
    EXPECT_EQ(boxes.GetBits(index), c.readBack);
    EXPECT_EQ(boxes.Display(index), c.text);
  }
  // "Smooth edges" is the last parameter, so one past it is the first index out of range.
  EXPECT_EQ(boxes.SetBits(QZArrayBoxes::kSmoothEdges + 1, FloatBits(0.5f)), FF_FAIL);
  EXPECT_EQ(boxes.GetBits(QZArrayBoxes::kSmoothEdges + 1), FF_FAIL);
  EXPECT_EQ(boxes.Display(QZArrayBoxes::kSize), std::nullopt);
}

}  // namespace
