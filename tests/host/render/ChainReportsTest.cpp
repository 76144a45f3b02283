// What a chain tells the user besides failures goes through the reporter.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "GlTest.h"
#include "core/Report.h"
#include "render/Chain.h"

namespace {

std::vector<std::pair<Message, std::string>> Reported(const std::vector<std::string>& sets) {
  std::vector<std::pair<Message, std::string>> messages;
  Reporter previous = SetReporter([&](Message kind, const std::string& text) { messages.push_back({kind, text}); });
  std::vector<Setting> settings;
  for (const std::string& text : sets) settings.push_back(ParseSetting(text));
  EffectChain chain({PluginPath("QZParameterColour")}, settings);
  SetReporter(previous);
  return messages;
}

TEST(ChainReports, AValueOutsideFfglsRangeIsOneWarningNamingEffectParameterAndValue) {
  const auto messages = Reported({"Red=1.5", "H\\V texture=-0.25:0.5", "Blue \"quoted\"=0:1"});
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].first, Message::kWarning);
  EXPECT_EQ(messages[0].second,
            "QZParameterColour: \"Red\" set to 1.5, outside FFGL's 0..1 range for its parameters; sent as given");
  EXPECT_EQ(messages[1].second,
            "QZParameterColour: \"H\\V texture\" set to -0.25, outside FFGL's 0..1 range for its parameters; sent as given");
}

TEST(ChainReports, ValuesInsideTheRangeSayNothing) { EXPECT_TRUE(Reported({"Red=0", "H\\V texture=1", "Blue \"quoted\"=0.5"}).empty()); }

}  // namespace
