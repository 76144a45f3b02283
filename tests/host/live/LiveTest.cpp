// stargarden live in a window on an Xvfb display of the test's own: the
// window's picture against render's, presets between the two, the panel
// driven through ImGui's own mouse input, and the failures it must report.
#include <imgui.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <set>

#include "CommandFixture.h"
#include "RunningCommand.h"
#include "VirtualDisplay.h"
#include "live/Live.h"
#include "live/Presets.h"
#include "render/Chain.h"
#include "render/Effects.h"

namespace {

testing::Environment* const display = testing::AddGlobalTestEnvironment(new VirtualDisplay);

// The part of a window picture inside rect.
Image Crop(const Image& window, Rect rect) {
  Image part(rect.width, rect.height);
  for (int y = 0; y < rect.height; ++y)
    for (int x = 0; x < rect.width; ++x)
      std::memcpy(part.At(x, y), window.At(rect.x + x, window.height - rect.y - rect.height + y), 4);
  return part;
}

// "indepth: Count rings=0.2, Delay mode=0.2" → --set "Count rings=0.2" --set "Delay mode=0.2"
std::string SetArguments(const std::string& galleryPicture) {
  std::string arguments, rest = galleryPicture.substr(galleryPicture.find(':') + 2);
  for (size_t comma; !rest.empty(); rest = comma == std::string::npos ? "" : rest.substr(comma + 2)) {
    comma = rest.find(", ");
    arguments += " --set \"" + rest.substr(0, comma) + "\"";
  }
  return arguments;
}

const std::string kPlugins = "STARGARDEN_PLUGINS=" STARGARDEN_PLUGIN_DIR;

TEST_F(Command, LiveShowsRendersFrameAndSavesAPresetRenderDrawsTheSame) {
  const Size picture{320, 180};
  for (const Effect& effect : Effects()) {
    if (!fs::exists(PluginPath(PluginStem(effect.file)))) continue;
    const std::string settings = SetArguments(effect.gallery.front());
    Outcome live = Stargarden("live " + effect.name + " --size 320x180 -n 6 --screenshot shot.png" + settings +
                                  " --save-preset preset.json",
                              kPlugins);
    ASSERT_EQ(live.status, 0) << effect.name << "\n" << live.err;
    Outcome render = Stargarden("render " + effect.name + " --size 320x180 -n 6 -q --preset preset.json -o r.png",
                                kPlugins);
    ASSERT_EQ(render.status, 0) << effect.name << "\n" << render.err;

    Image shot = Decode("shot.png")[0];
    ASSERT_EQ(shot.width, kPanelWidth + picture.width) << effect.name;
    Image shown = Crop(shot, PictureRect({shot.width, shot.height}, picture, true));
    EXPECT_EQ(Difference(shown, Decode("r_0006.png")[0]), 0) << effect.name;
    // The panel beside it: text and widgets, not an empty area.
    std::set<uint32_t> colours;
    for (int y = 0; y < shot.height; ++y)
      for (int x = 0; x < kPanelWidth; ++x) colours.insert(shot.At(x, y)[0] << 16 | shot.At(x, y)[1] << 8 | shot.At(x, y)[2]);
    EXPECT_GT(colours.size(), 8u) << effect.name;
  }
}

// A colour, then the tunnel showing it on its rings: the chain's picture is
// render's, and neither link's alone; its preset keeps both links, and a link
// it bypasses passes its input through, in live and render alike.
TEST_F(Command, LivePlaysAChainAsRenderDrawsItAndABypassedLinkPassesItsInputThrough) {
  const Size picture{96, 64};
  const std::string chain = " " + kColour + " tunnel", sizes = " --size 96x64 -n 3";
  auto live = [&](const std::string& arguments) {
    Outcome run = Stargarden("live" + chain + sizes + " --screenshot shot.png" + arguments, kPlugins);
    EXPECT_EQ(run.status, 0) << arguments << "\n" << run.err;
    Image shot = Decode("shot.png")[0];
    return Crop(shot, PictureRect({shot.width, shot.height}, picture, true));
  };
  auto render = [&](const std::string& effects, const std::string& arguments) {
    Outcome run = Stargarden("render " + effects + sizes + " -q -o r.png" + arguments, kPlugins);
    EXPECT_EQ(run.status, 0) << effects << arguments << "\n" << run.err;
    return Decode("r_0003.png")[0];
  };
  const Image both = live(" --set Red=0.875 --set 'tunnel:Count rings=0.2' --save-preset chain.json");
  EXPECT_EQ(Difference(both, render(chain, " --set Red=0.875 --set 'tunnel:Count rings=0.2'")), 0);
  const Image colour = render(kColour, " --set Red=0.875"), tunnel = render("tunnel", " --set 'Count rings=0.2'");
  EXPECT_GT(Difference(both, colour), 1);
  EXPECT_GT(Difference(both, tunnel), 1);

  nlohmann::json preset = nlohmann::json::parse(ReadFile((folder / "chain.json").string()));
  ASSERT_EQ(preset["chain"].size(), 2u) << preset.dump();
  EXPECT_EQ(preset["chain"][0]["effect"], "QZParameterColour");
  EXPECT_EQ(preset["chain"][0]["parameters"]["Red"], 0.875);
  EXPECT_EQ(preset["chain"][1]["parameters"]["Count rings"], 0.2);
  for (size_t bypassed : {0, 1}) {
    preset["chain"][bypassed]["bypassed"] = true;
    std::ofstream(folder / "bypass.json") << preset.dump();
    preset["chain"][bypassed].erase("bypassed");
    const Image shown = live(" --preset bypass.json");
    EXPECT_EQ(Difference(shown, bypassed == 1 ? colour : tunnel), 0) << "link " << bypassed + 1 << " bypassed";
    EXPECT_EQ(Difference(shown, render(chain, " --preset bypass.json")), 0) << "link " << bypassed + 1 << " bypassed";
  }
}

TEST_F(Command, LiveTakesEverySettingRenderTakesAndDrawsRendersFrame) {
  // Strips: Amount + 100 (ramped), Shape's value, Count × 10 (ramped), Label's
  // length and first letter, Flash (pressed, 10 × presses), Tint.
  const std::string sets = " --set Amount=-100:155 --set Shape=Star --set Count=0:20 --set 'Label=Hi there' "
                           "--set Flash@2 --set 'QZ2Values:Tint=#ff8000'";
  const Size picture{96, 64};
  Outcome live = Stargarden("live " + PluginPath("QZ2Values") + " --size 96x64 -n 3 --screenshot shot.png" + sets);
  ASSERT_EQ(live.status, 0) << live.err;
  Image shot = Decode("shot.png")[0];
  const Image shown = Crop(shot, PictureRect({shot.width, shot.height}, picture, true));
  const int strips[6][3] = {{255, 0, 0}, {30, 0, 0}, {200, 0, 0}, {8, 'H', 0}, {0, 10, 0}, {255, 128, 0}};
  for (int s = 0; s < 6; ++s)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(shown.At(8 + 16 * s, 32)[c], strips[s][c], 1) << "strip " << s << " channel " << c;
  ASSERT_EQ(Stargarden("render " + PluginPath("QZ2Values") + " --size 96x64 -n 3 -q -o r.png" + sets).status, 0);
  EXPECT_EQ(Difference(shown, Decode("r_0003.png")[0]), 0);
}

TEST_F(Command, LiveAndRenderFailWithOneLineAndStatus2) {
  std::ofstream(folder / "unknown.json") << R"({"effect": "QZParameterColour", "parameters": {"Green": 0.5}})";
  std::ofstream(folder / "text.json") << R"({"effect": "QZParameterColour", "parameters": {"Red": "high"}})";
  struct Case {
    std::string arguments, environment, message;
  } cases[] = {
      {"live " + kColour + " -n 1", "DISPLAY= WAYLAND_DISPLAY=", "cannot open a window"},
      {"live " + kColour + " -n 1 --input camera:/dev/no-camera", "", "cannot read /dev/no-camera"},
      {"live " + PluginPath("QZFutureColour") + " -n 1", "", "QZFutureColour"},
      {"live " + kColour + " -n 1 --preset unknown.json", "", "unknown.json: QZParameterColour has no parameter named \"Green\""},
      {"live " + PluginPath("QZ2Values") + " -n 1 --set Shape=Hexagon", "", "\"Shape\" has no option \"Hexagon\""},
      {"live " + PluginPath("QZ2Values") + " -n 1 --set Flash=1", "", "\"Flash\" is an event"},
      {"render " + kColour + " -n 1 -o a.png --preset unknown.json", "", "unknown.json: QZParameterColour has no parameter named \"Green\""},
      {"render " + kColour + " -n 1 -o a.png --preset text.json", "", "text.json: \"Red\" has the value \"high\""},
      {"render " + kPassThrough + " -n 1 -o a.png --preset text.json", "", "text.json is for QZParameterColour, not QZPassThrough"},
  };
  for (const Case& c : cases) {
    Outcome run = Stargarden(c.arguments, c.environment);
    EXPECT_EQ(run.status, 2) << c.arguments << "\n" << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.arguments << "\n" << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.arguments << "\n" << run.err;
  }
}

// The plugin (tests/hostile) draws frames 1 and 2, says "hang" and never returns from frame 3.
TEST_F(Command, LiveEndsWithinTwoSecondsOfCtrlCOrSigtermWhileAPluginNeverReturns) {
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    RunningCommand run(folder.string(), {"live", HANG_PLUGIN, "--plugin-timeout", "100"});
    ExpectEndedByTheSignal(run, signal);
    EXPECT_EQ(run.Said(), "hang\n\nstargarden: interrupted\n");
  }
}

// In process (an isolated plugin is bypassed instead: LiveIsolationTest.cpp).
TEST_F(Command, LiveEndsAPluginThatDoesNotReturnWithinItsTimeoutWithOneLine) {
  struct Case {
    std::string timeout, line;
  } cases[] = {
      {"", "stargarden: broken_hang_in_frame.so did not return from frame 3 within 2 s\n"},  // the default
      {" --plugin-timeout 0.5", "stargarden: broken_hang_in_frame.so did not return from frame 3 within 0.5 s\n"},
  };
  for (const Case& c : cases) {
    const Outcome run = Stargarden(std::string("live ") + HANG_PLUGIN + " --isolate none" + c.timeout);
    EXPECT_EQ(run.status, 2) << c.timeout;
    EXPECT_EQ(run.err, c.line);
  }
}

TEST_F(Command, ASetOverridesThePreset) {
  std::ofstream(folder / "red.json") << R"({"effect": "QZParameterColour", "parameters": {"Red": 0.1, "Blue \"quoted\"": 0.2}})";
  ASSERT_EQ(Stargarden("render " + kColour + " -n 1 --size 8x8 -o a.png --preset red.json --set Red=0.9").status, 0);
  const std::vector<Image> pictures = Decode("a.png");
  const uint8_t* pixel = pictures[0].At(4, 4);
  EXPECT_NEAR(pixel[0], 0.9 * 255, 1);
  EXPECT_NEAR(pixel[2], 0.2 * 255, 1);
}

TEST_F(Command, PresetsReadBackTheExactFloatsWritten) {
  const std::string file = (folder / "p.json").string();
  Plugin plugin(kColour);
  const std::vector<float> values = {1.0f / 3, 0.1f, 1e-8f};
  WritePreset(file, {{plugin, values}});
  EXPECT_NE(ReadFile(file).find("\"Red\": 0.33333334"), std::string::npos) << ReadFile(file);
  Preset preset = ReadPreset(file, {kPassThrough, kColour});
  ASSERT_EQ(preset.effects.size(), 1u);
  EXPECT_EQ(preset.effects[0].plugin, kColour);
  EXPECT_EQ(preset.effects[0].link, 1u);
  const std::vector<Setting>& settings = preset.effects[0].settings;
  ASSERT_EQ(settings.size(), 3u);
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(settings[i].name, plugin.Parameters()[i].name);
    EXPECT_EQ(settings[i].start, values[i]) << i;
  }
}

class LiveSessionTest : public Command {
 protected:
  LiveOptions Options() {
    LiveOptions options;
    options.plugins = {kColour};
    options.pluginFolder = STARGARDEN_PLUGIN_DIR;
    options.size = {64, 36};
    options.frames = 1;  // unpaced
    return options;
  }
  // What the effect drew in the frame to come, as the window shows it.
  Image NextPicture(LiveSession& session, const Pointer& pointer) {
    session.ScreenshotNextFrame((folder / "shot.png").string());
    session.Frame(&pointer);
    Image shot = Decode("shot.png")[0];
    return Crop(shot, PictureRect({shot.width, shot.height}, session.PictureSize(), true));
  }
};

TEST_F(LiveSessionTest, ASliderMovedWithTheMouseReachesThePluginAndADoubleClickResetsIt) {
  LiveSession session(Options());
  ImGui::GetIO().MouseDoubleClickTime = 60;  // however slow the frames of a loaded machine
  session.Frame();
  // The pointer over the "Red" slider where it was last drawn (status lines above it move it).
  float across = 0.8f;
  auto onRed = [&](bool down) {
    const LiveSession::Area red = session.Widget(0);
    return Pointer{red.left + across * (red.right - red.left), (red.top + red.bottom) / 2, down};
  };
  for (bool down : {false, true, false}) {
    const Pointer pointer = onRed(down);
    session.Frame(&pointer);
  }
  const float moved = session.Effect().Get(0);
  EXPECT_GT(moved, 0.5f);
  EXPECT_EQ(session.Value(0), moved);
  EXPECT_NEAR(NextPicture(session, onRed(false)).At(32, 18)[0], moved * 255, 1);

  across = 0.6f;  // away from the last click, so the next press starts a double-click of its own
  for (bool down : {false, true, false, true, false}) {  // the first frame lays out the screenshot's status line
    const Pointer pointer = onRed(down);
    session.Frame(&pointer);
  }
  EXPECT_EQ(session.Effect().Get(0), 0.25f);  // its default
  EXPECT_NEAR(NextPicture(session, onRed(false)).At(32, 18)[0], 0.25 * 255, 1);
}

TEST_F(LiveSessionTest, ANewSizeReachesA2xPluginByResizeAndA1xPluginByANewInstance) {
  fs::current_path(folder);  // the recording goes to out/ in the working folder
  const Pointer away{-1, -1, false};
  LiveOptions options = Options();
  options.plugins = {PluginPath("QZ2Viewport")};  // red the width, green the height, blue 10 × resizes
  {
    LiveSession viewport(options);
    const Image before = NextPicture(viewport, away);
    EXPECT_EQ(std::vector<int>(before.At(10, 10), before.At(10, 10) + 3), (std::vector<int>{64, 36, 0}));
    viewport.Resize({80, 50});
    Image resized = NextPicture(viewport, away);  // scaled to fit the window: 64x40
    EXPECT_EQ(std::vector<int>(resized.At(60, 36), resized.At(60, 36) + 3), (std::vector<int>{80, 50, 10}));
    viewport.Resize({0, 50});  // refused: the size stays
    viewport.ToggleRecording();
    viewport.Resize({32, 32});  // refused while recording
    EXPECT_EQ(viewport.PictureSize().width, 80);
    viewport.ToggleRecording();
  }  // one window at a time

  LiveSession colour(Options());  // FFGL 1.x: instantiated again, at the new size, with its settings
  colour.Resize({80, 50});
  const Image picture = NextPicture(colour, away);
  for (auto [x, y] : {std::pair{1, 1}, std::pair{62, 38}}) EXPECT_NEAR(picture.At(x, y)[0], 0.25 * 255, 1) << x;
}

TEST_F(LiveSessionTest, AButtonFiresAnEventAndThePanelShowsWhatThePluginChangedOfItsParameters) {
  LiveOptions options = Options();
  options.plugins = {PluginPath("QZ2Dynamic")};  // Next: Level 0.75 and "Level 2", a third Mode, Extra shown
  LiveSession session(options);
  session.Frame();
  EXPECT_FALSE(session.Effect().Parameters()[2].visible);
  const LiveSession::Area next = session.Widget(3);
  for (bool down : {false, true, false, false}) {
    const Pointer pointer{(next.left + next.right) / 2, (next.top + next.bottom) / 2, down};
    session.Frame(&pointer);
  }
  EXPECT_EQ(session.Value(0), 0.75f);
  const std::vector<ParameterInfo>& now = session.Effect().Parameters();
  EXPECT_EQ(now[0].displayName, "Level 2");
  EXPECT_EQ(now[1].elements.size(), 3u);
  EXPECT_TRUE(now[2].visible);
  const Image shown = NextPicture(session, {-1, -1, false});  // red Level, green 10 × Mode's elements
  EXPECT_NEAR(shown.At(10, 10)[0], 191, 1);
  EXPECT_NEAR(shown.At(10, 10)[1], 30, 1);
}

TEST_F(LiveSessionTest, PresetsOfAChainKeepEveryLinkAndItsBypassAndAnOlderOneEffectPresetStillLoads) {
  LiveOptions options = Options();
  options.plugins = {kPassThrough, kColour};
  LiveSession session(options);
  session.Frame();
  EXPECT_GT(session.Widget(0, 1).top, session.Widget(0, 0).bottom);  // the second link's widgets under the first's
  LiveChain& chain = session.Chain();
  chain.Set({0, 0}, 0.5f);  // the pass-through's Count
  chain.Set({1, 2}, 0.375f);  // the colour's Blue
  chain.SetBypassed(1, true);
  const std::string file = (folder / "chain.json").string();
  session.SavePreset(file);
  chain.Set({0, 0}, 0.1f);
  chain.Set({1, 2}, 0.1f);
  chain.SetBypassed(1, false);
  session.LoadPreset(file);
  EXPECT_EQ(session.Status(), "loaded " + file);
  EXPECT_EQ(session.Value(0, 0), 0.5f);
  EXPECT_EQ(session.Value(2, 1), 0.375f);
  EXPECT_TRUE(chain.Bypassed(1));
  EXPECT_FALSE(chain.Bypassed(0));

  chain.SetBypassed(1, false);
  std::ofstream(folder / "old.json") << R"({"effect": "QZParameterColour", "parameters": {"Red": 0.625}})";
  session.LoadPreset((folder / "old.json").string());
  EXPECT_EQ(session.Value(0, 1), 0.625f);  // the effect of the chain it names
  EXPECT_EQ(session.Value(0, 0), 0.5f);
  EXPECT_NEAR(NextPicture(session, {-1, -1, false}).At(32, 18)[0], 0.625 * 255, 1);

  std::ofstream(folder / "other.json") << R"({"chain": [{"effect": "QZParameterColour", "parameters": {}}]})";
  session.LoadPreset((folder / "other.json").string());
  EXPECT_EQ(session.Status(), "preset " + (folder / "other.json").string() +
                                  " is for QZParameterColour, not QZPassThrough, QZParameterColour");
}

TEST_F(LiveSessionTest, AFileInputLoops) {
  ASSERT_EQ(Stargarden("render " + kPassThrough + " -n 3 --size 64x36 -q -o clip.mp4").status, 0);
  LiveOptions options = Options();
  options.plugins = {kPassThrough};
  options.input = (folder / "clip.mp4").string();
  LiveSession session(options);
  const Pointer away{-1, -1, false};
  std::vector<Image> shown;
  for (int k = 0; k < 4; ++k) shown.push_back(NextPicture(session, away));
  EXPECT_EQ(Difference(shown[3], shown[0]), 0);  // the fourth frame is the first again
  EXPECT_GT(Difference(shown[1], shown[0]), 1);
}

TEST_F(LiveSessionTest, ARecordingAppearsOnlyWhenCompleteAndNotAtAllIfTheSessionEndsFirst) {
  fs::current_path(folder);  // recordings go to out/ in the working folder
  {
    LiveSession session(Options());
    session.ToggleRecording();
    for (int k = 0; k < 5; ++k) session.Frame();
    EXPECT_FALSE(fs::exists(folder / "out/live-QZParameterColour-1.mp4"));
    session.ToggleRecording();
    EXPECT_EQ(Decode("out/live-QZParameterColour-1.mp4").size(), 5u);

    session.ToggleRecording();
    session.Frame();
  }  // ended while recording, as a failure would end it
  EXPECT_EQ(Files(), std::vector<std::string>{"out"});
  std::vector<std::string> recorded;
  for (const auto& entry : fs::directory_iterator(folder / "out")) recorded.push_back(entry.path().filename());
  EXPECT_EQ(recorded, std::vector<std::string>{"live-QZParameterColour-1.mp4"});
}

}  // namespace
