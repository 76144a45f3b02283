// What a chain tells the user besides failures goes through the reporter.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "GlTest.h"
#include "core/Report.h"
#include "render/Chain.h"

namespace {

using Messages = std::vector<std::pair<Message, std::string>>;

// What a chain of these plugins reports as it binds the settings and, when
// asked, of the inputs given.
Messages Reported(const std::vector<std::string>& sets, const std::vector<std::string>& plugins = {"QZParameterColour"},
                  bool input = false, bool second = false) {
  Messages messages;
  // The reporter is swapped before the chain is built, because its constructor already reports on
  // the settings. It writes into the local messages, so the previous one must be back before this
  // function returns.
  Reporter previous = SetReporter([&](Message kind, const std::string& text) { messages.push_back({kind, text}); });
  std::vector<Setting> settings;
  for (const std::string& text : sets) settings.push_back(ParseSetting(text));
  std::vector<std::string> paths;
  for (const std::string& plugin : plugins) paths.push_back(PluginPath(plugin));
  EffectChain chain(paths, settings);
  chain.WarnUnusedInputs(input, second);
  SetReporter(previous);
  return messages;
}

TEST(ChainReports, AValueOutsideFfglsRangeIsOneWarningNamingEffectParameterAndValue) {
  // Two warnings from three settings: 1.5 is above the range, the pair -0.25:0.5 has one end below
  // it and only that end is named, while 0:1 touches both limits and stays silent. The warnings
  // follow the order of the settings.
  const auto messages = Reported({"Red=1.5", "H\\V texture=-0.25:0.5", "Blue \"quoted\"=0:1"});
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].first, Message::kWarning);
  EXPECT_EQ(messages[0].second,
            "QZParameterColour: \"Red\" set to 1.5, outside FFGL's 0..1 range for its parameters; sent as given");
  EXPECT_EQ(messages[1].second,
            "QZParameterColour: \"H\\V texture\" set to -0.25, outside FFGL's 0..1 range for its parameters; sent as given");
}

// Both limits, 0 and 1, belong to the range.
TEST(ChainReports, ValuesInsideTheRangeSayNothing) { EXPECT_TRUE(Reported({"Red=0", "H\\V texture=1", "Blue \"quoted\"=0.5"}).empty()); }

TEST(ChainReports, EachPictureOrInputTheChainCannotUseIsOneWarning) {
  // Each case completes this prefix with the plugins standing before the source, in chain order.
  const std::string source = "QZColourSource is a source and draws without an input: the pictures of ";
  const std::string noInput = "--input is not used: the chain starts with QZColourSource, a source, which draws "
                              "without an input";
  const std::string noMixer = "--input2 is not used: no effect of the chain is a mixer";
  // A source is warned about once for each place it takes. In the second case the first
  // QZColourSource lists two plugins and the next lists three, the earlier source among them; both
  // inputs go unmentioned there, since the chain starts with an effect and holds a mixer.
  struct Case {
    std::vector<std::string> plugins;
    bool input, second;
    std::vector<std::string> warnings;
  } cases[] = {
      {{"QZPassThrough", "QZColourSource"}, false, false, {source + "QZPassThrough before it are not used"}},
      {{"QZPassThrough", "QZTitleMixer", "QZColourSource", "QZColourSource"}, true, true,
       {source + "QZPassThrough, QZTitleMixer before it are not used",
        source + "QZPassThrough, QZTitleMixer, QZColourSource before it are not used"}},
      {{"QZColourSource", "QZPassThrough"}, true, true, {noInput, noMixer}},
      {{"QZColourSource", "QZTitleMixer"}, false, true, {}},
      {{"QZPassThrough"}, true, false, {}},
      {{"QZPassThrough"}, false, true, {noMixer}},
  };
  for (const Case& c : cases) {
    Messages expected;
    for (const std::string& w : c.warnings) expected.push_back({Message::kWarning, w});
    // Whole lists are compared, so an extra, missing or reordered warning fails the case. No
    // settings are passed, which keeps range warnings out.
    EXPECT_EQ(Reported({}, c.plugins, c.input, c.second), expected) << c.plugins.front() << " … " << c.plugins.back();
  }
}

}  // namespace
