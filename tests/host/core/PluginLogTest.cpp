// The lines a plugin logs itself reach the reporter with its file name.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "GlTest.h"
#include "core/Report.h"

namespace {

// Captures what the host reports while a plugin is loaded, instanced and released, by installing
// its own reporter for the length of each test. The tests hold their plugins in an inner scope, so
// lines logged on release are in the list before it is compared. The destructor puts the previous
// reporter back, because the lambda points at this fixture.
class PluginLogTest : public GlTest {
 protected:
  PluginLogTest() {
    previous = SetReporter([this](Message kind, const std::string& text) { messages.push_back({kind, text}); });
  }
  ~PluginLogTest() override { SetReporter(previous); }

  std::vector<std::pair<Message, std::string>> messages;
  Reporter previous;
};

TEST_F(PluginLogTest, AnFfgl2PluginsLinesArriveAsPluginLinesNamingItsFile) {
  {
    Plugin logger(PluginPath("QZ2Logger"));
    Instance first(logger, 96, 64);
    Plugin again(PluginPath("QZ2Logger"));  // the same library: its lines are named once
    // Goes first when the scope ends; the release lines carry no size, so their order cannot be
    // told.
    Instance second(again, 32, 16);
  }
  const std::vector<std::pair<Message, std::string>> expected = {
      {Message::kPluginLine, "QZ2Logger.so: Created pass-through at 96x64"},
      {Message::kPluginLine, "QZ2Logger.so: Created pass-through at 32x16"},
      {Message::kPluginLine, "QZ2Logger.so: Released pass-through"},
      {Message::kPluginLine, "QZ2Logger.so: Released pass-through"},
  };
  EXPECT_EQ(messages, expected);
}

TEST_F(PluginLogTest, APluginWithoutTheCallbackSaysNothing) {
  {
    Plugin plugin(PluginPath("QZ2PassThrough"));
    Instance instance(plugin, 96, 64);
  }
  EXPECT_TRUE(messages.empty());
}

}  // namespace
