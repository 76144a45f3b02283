// stargarden as a host of FFGL 2.x plugins: each test plugin alone and in
// chains mixed with 1.x plugins, the values of every 2.x parameter type read
// back from the pictures, the beat and the time, and the descriptions.
#include <nlohmann/json.hpp>

#include "CommandFixture.h"
#include "render/Effects.h"

namespace {

// The colour channels at the centre of strip s (of 6) of a 96x64 picture.
const uint8_t* Strip(const Image& picture, int s) { return picture.At(8 + 16 * s, 32); }

// Alpha is not looked at. The bytes are promoted to int before the subtraction, so a channel below
// its target gives a negative difference and not a wrapped one. The tolerance is inclusive and
// applies to each channel separately.
bool Is(const uint8_t* p, int r, int g, int b, int tolerance = 0) {
  return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
}

// Picture k holds Pattern(k), so the index is the frame number and the result can be compared with
// a rendered sequence frame by frame.
std::vector<Image> Patterns(int frames) {
  std::vector<Image> pictures;
  for (int k = 0; k < frames; ++k) pictures.push_back(Pattern(k, 96, 64));
  return pictures;
}

TEST_F(Chain, Ffgl2PluginsDrawAloneAndMixedWith1xPlugins) {
  const std::vector<Image> pattern = Patterns(3);
  // The 2.x plugin stands alone, before a 1.x plugin, after one and beside another 2.x plugin. All
  // of these plugins only copy, so the untouched input is the expected picture for each chain.
  for (const char* chain : {"QZ2PassThrough", "QZ2PassThrough QZNaiveCopy", "QZNaiveCopy QZ2PassThrough",
                            "QZ2PassThrough QZ2PassThrough"})
    ExpectSame(Render(chain, "copy"), pattern, chain);

  // From here on the shorter chain serves as the reference: adding a copying plugin of the other
  // generation must not change what the effect or source drew, so no stored pictures are needed.
  const std::string tunnel = "tunnel --set 'Count rings=0.2' --set 'Delay mode=0.2'";
  ExpectSame(Render(tunnel + " QZ2PassThrough", "chained"), Render(tunnel, "alone"), "tunnel, then a 2.x pass-through");
  ExpectSame(Render("QZ2BeatSource QZNaiveCopy", "beat-copy"), Render("QZ2BeatSource", "beat"), "2.x source, 1.x copy");
  ExpectSame(Render("QZColourSource QZ2PassThrough --set Red=1", "colour-copy"),
             Render("QZColourSource --set Red=1", "colour"), "1.x source, 2.x pass-through");

  // A 4.1 core context is offered (green), before and after 1.x plugins.
  for (const char* chain : {"QZ2CoreCheck", "QZNaiveCopy QZ2CoreCheck QZNaiveCopy"}) {
    const Image picture = Render(chain, "core", 1)[0];
    int green = 0;
    // Pixels are counted instead of stopping at the first mismatch, so a failure shows how much of
    // the 6144-pixel picture is green.
    for (size_t i = 0; i < picture.rgba.size(); i += 4) green += Is(&picture.rgba[i], 0, 255, 0);
    EXPECT_EQ(green, 96 * 64) << chain;
  }
}

TEST_F(Chain, Ffgl2MixersTakeTheSecondInputBesideAnyOtherPlugin) {
  // Rendered for its file, not its return value: the chains below read red.png as their second
  // input, so this has to run first.
  Render("QZColourSource --set Red=1 --set 'H\\V texture=0'", "red", 1);  // (255, 0, 191)
  for (const char* chain : {"QZ2SplitMixer", "QZNaiveCopy QZ2SplitMixer", "QZ2SplitMixer QZ2PassThrough",
                            "QZ2PassThrough QZSplitMixer"}) {
    // Takes the second of two frames, so the still second input has to be there after the first
    // frame too, while the first input has moved on to Pattern(1).
    const Image mixed = Render(std::string(chain) + " --input2 red.png", "mixed", 2)[1];
    const Image pattern = Pattern(1, 96, 64);
    int wrong = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 96; ++x) {
        const uint8_t* want = pattern.At(x, y);
        // Left of the seam the first input must show, right of it the second. Columns 47 and 48
        // touch the seam at the middle of the 96 and are left out: x = 47 fails both x < 47 and x
        // > 48 and adds 0.
        wrong += x < 47 ? !Is(mixed.At(x, y), want[0], want[1], want[2]) : x > 48 && !Is(mixed.At(x, y), 255, 0, 191);
      }
    EXPECT_EQ(wrong, 0) << chain;
  }
}

TEST_F(Chain, EveryTypeOf2xParameterArrivesAsSet) {
  // Strips: Amount + 100, Shape's value, Count × 10, Label's length and first
  // letter, Flash (pressed, 10 × presses), Tint.
  const std::vector<Image> frames =
      Render("QZ2Values --set Amount=-100:155 --set Shape=Star --set Count=0:20 --set 'Label=Hi there' "
             "--set Flash@2 --set 'Tint=#ff8000'",
             "values");
  // A ramp runs from its first value at frame 0 to its last at the final frame. Amount goes -100,
  // 27.5, 155, which with 100 added is 0, 127.5, 255; the half is why that strip alone has a
  // tolerance of 1. Count goes 0, 10, 20. Flash@2 fires at k = 1, as the frames of an event count
  // from 1, and its press count stays at 1 afterwards while the pressed state drops back.
  const int amount[] = {0, 128, 255}, count[] = {0, 100, 200}, pressed[] = {0, 255, 0}, presses[] = {0, 10, 10};
  for (int k = 0; k < 3; ++k) {
    EXPECT_TRUE(Is(Strip(frames[k], 0), amount[k], 0, 0, 1)) << "Amount, frame " << k;
    EXPECT_TRUE(Is(Strip(frames[k], 1), 30, 0, 0)) << "Shape, frame " << k;
    EXPECT_TRUE(Is(Strip(frames[k], 2), count[k], 0, 0)) << "Count, frame " << k;
    EXPECT_TRUE(Is(Strip(frames[k], 3), 8, 'H', 0)) << "Label, frame " << k;
    EXPECT_TRUE(Is(Strip(frames[k], 4), pressed[k], presses[k], 0)) << "Flash, frame " << k;
    EXPECT_TRUE(Is(Strip(frames[k], 5), 255, 128, 0)) << "Tint, frame " << k;
  }
  // Other forms: an option by index, a whole number rounded, a colour as
  // numbers, an effect named by its file with extension; defaults untouched.
  const Image other = Render("QZ2Values --set Shape=1 --set Count=7.4 --set 'QZ2Values.so:Tint=0,0.5,1'", "other", 1)[0];
  // Amount was not set, so its default 0 shows as 100. Shape=1 picks the element at index 1,
  // Square, with value 20. Count=7.4 arrives as 7 and shows as 70, not 74. Label stays empty, so
  // both its length and first letter are 0.
  EXPECT_TRUE(Is(Strip(other, 0), 100, 0, 0));
  EXPECT_TRUE(Is(Strip(other, 1), 20, 0, 0));
  EXPECT_TRUE(Is(Strip(other, 2), 70, 0, 0));
  EXPECT_TRUE(Is(Strip(other, 3), 0, 0, 0));
  EXPECT_TRUE(Is(Strip(other, 5), 0, 128, 255));
}

TEST_F(Command, Ffgl2SettingsThatDoNotFitTheirParameterAreRefusedWithWhatFits) {
  const std::string values = PluginPath("QZ2Values");
  struct Case {
    std::string sets, message;
  } cases[] = {
      {"--set Shape=Hexagon", "\"Shape\" has no option \"Hexagon\" (give an element's name, value or index from 0: "
                              "\"Circle\" = 10, \"Square\" = 20, \"Star\" = 30; or a number in its range 0..2)"},
      {"--set Shape=3", "has no option \"3\""},
      {"--set Flash=1", "\"Flash\" is an event: fire it at a frame as \"Flash@FRAME\""},
      {"--set Amount@2", "\"Amount\" is not an event"},
      {"--set Count=many", "\"Count=many\": \"many\" is not a number"},
      {"--set Tint=red", "\"Tint\" is a colour: give \"r,g,b\" from 0 to 1 or hex \"#rrggbb\", not \"red\""},
      {"--set Tint=0,0,2", "is a colour"},
  };
  // Each message is a fragment searched for in the error output, so a case can name just the part
  // that matters to it. Shape=3 is refused because 3 is neither an element's value (10, 20, 30)
  // nor an index from 0 to 2.
  for (const Case& c : cases) {
    Outcome run = Stargarden("render " + values + " " + c.sets + " -n 1 -o out.png");
    EXPECT_EQ(run.status, 2) << c.sets;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.sets << "\n" << run.err;
  }
  // Numbers outside a range are treated differently from the cases above: the render goes ahead
  // with status 0, and each such setting gets its own warning.
  Outcome run = Stargarden("render " + values + " --set Amount=200 --set Count=30 -n 1 --size 8x8 -o out.png");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("QZ2Values: \"Amount\" set to 200, outside its range -100..155; sent as given"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("\"Count\" set to 30, outside its range 0..20"), std::string::npos) << run.err;
}

TEST_F(Chain, Ffgl2PluginsAreToldTheBeatAndTheTimeEveryFrame) {
  // Red the tempo, green the bar phase (four beats a bar), blue the fraction of a second.
  struct Case {
    // Empty options stand for the defaults, which the expected values put at 120 beats a minute
    // and 30 frames a second.
    std::string options;
    int frame, red, green, blue;
  } cases[] = {
      {"", 0, 120, 0, 0},
      {"", 1, 120, 4, 9},                 // 1/30 s: 1/15 of a beat
      {"--fps 2 --bpm 90", 1, 90, 48, 128},   // 0.5 s: 0.75 of a beat
      {"--fps 2 --bpm 90", 5, 90, 239, 128},  // 2.5 s: 3.75 beats
      {"--fps 2 --bpm 90", 7, 90, 80, 128},   // 3.5 s: 5.25 beats, in the second bar
  };
  for (const Case& c : cases) {
    // Eight frames are rendered for every case because the highest frame looked at is 7. Worked
    // for that one: 3.5 s at 90 beats a minute is 5.25 beats, 1.25 into the second bar, so green
    // is 1.25 / 4 × 255 = 80 and blue is 0.5 × 255, about 128. The tolerance of 1 covers the
    // rounding of such halves.
    const Image picture = Render("QZ2BeatSource " + c.options, "beat", 8)[c.frame];
    EXPECT_TRUE(Is(picture.At(48, 32), c.red, c.green, c.blue, 1))
        << c.options << " frame " << c.frame << ": " << int(picture.At(48, 32)[0]) << " "
        << int(picture.At(48, 32)[1]) << " " << int(picture.At(48, 32)[2]);
  }
}

TEST_F(Chain, AValueA2xPluginChangesItselfReplacesTheFixedSettingFromTheNextFrame) {
  // Red Level, green 10 × Mode's elements; pressing Next sets Level to 0.75 and adds an element.
  const std::vector<Image> frames = Render("QZ2Dynamic --set Level=0.2 --set Next@2", "dynamic", 3);
  // 0.2 × 255 is 51 and 0.75 × 255 is about 191. Next@2 is the picture at k = 1, which already
  // shows the plugin's own Level. The picture at k = 2 is the real check: sending the fixed 0.2
  // again would bring back 51.
  const int red[] = {51, 191, 191}, green[] = {20, 30, 30};
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(Is(frames[k].At(48, 32), red[k], green[k], 0, 1)) << "frame " << k;
  // A ramp is the user's to the end.
  const std::vector<Image> ramp = Render("QZ2Dynamic --set Level=0:1 --set Next@1", "ramp", 3);
  // The ramp 0:1 reaches 1 at the third frame, so red is 255 although the press at the first frame
  // had set Level to 0.75. Green is 30 because the added element remains.
  EXPECT_TRUE(Is(ramp[2].At(48, 32), 255, 30, 0, 1));
}

TEST_F(Chain, AnEffectsFfgl21FormIsItsShortNameWith2AndDrawsItsPicture) {
  // The short name tunnel2 is looked up in this folder, so the link must exist before the second
  // render.
  fs::create_directory_symlink(STARGARDEN_FFGL2_PLUGIN_DIR, folder / "plugins-ffgl2");  // beside plugins/
  const std::string settings = " --set 'Count rings=0.2' --set 'Delay mode=0.2' --set 'Rotate by Z=0.3:0.7'";
  const std::vector<Image> first = Render("tunnel" + settings, "first"), second = Render("tunnel2" + settings, "second");
  // Two limits work together: the mean difference catches a slight shift of the whole picture, and
  // the share of close pixels catches large errors in a small area. Both renders must have the
  // same number and size of frames, as the second is indexed by the first.
  for (size_t k = 0; k < first.size(); ++k) {
    double sum[3] = {};
    size_t close = 0;
    for (size_t i = 0; i < first[k].rgba.size(); i += 4) {
      int most = 0;
      for (int c = 0; c < 3; ++c) {
        const int d = std::abs(first[k].rgba[i + c] - second[k].rgba[i + c]);
        sum[c] += d;
        // The largest of the three channel differences decides, so a pixel counts as close only
        // when all its channels are within 8.
        most = std::max(most, d);
      }
      close += most <= 8;
    }
    const size_t pixels = first[k].rgba.size() / 4;
    for (int c = 0; c < 3; ++c) EXPECT_LE(sum[c] / pixels, 1.0) << "frame " << k << " channel " << c;
    // Of 6144 pixels at least 6022 must be close, which leaves room for 122 that differ more.
    EXPECT_GE(close, 0.98 * pixels) << "frame " << k;
  }
  EXPECT_GT(Difference(first[2], Pattern(2, 96, 64)), 10);  // the tunnel drew, not a copy
  Outcome info = Stargarden("info tunnel2", "STARGARDEN_PLUGINS=plugins");
  EXPECT_NE(info.out.find("API version  2.1"), std::string::npos) << info.out << info.err;
}

TEST_F(Command, RefusesPluginsOfAnotherGenerationOrThatRefuseToStart) {
  struct Case {
    std::string plugin, message;
  } cases[] = {
      {"QZFarFutureColour", "QZFarFutureColour.so: an FFGL 3.x plugin (API 3.0); stargarden hosts FFGL 1.x and 2.x"},
      {"QZFutureColour", "QZFutureColour.so: the plugin refused FF_INITIALISE_V2 (34), which its record (FFGL API "
                         "2.1) asks a host to start it with"},
  };
  // Both commands have to start from the plugin file, so each must end with status 2 and give the
  // same reason.
  for (const Case& c : cases)
    for (const std::string& command : {"render " + PluginPath(c.plugin) + " -n 1 -o out.png", "info " + PluginPath(c.plugin)}) {
      Outcome run = Stargarden(command);
      EXPECT_EQ(run.status, 2) << command;
      EXPECT_NE(run.err.find(c.message), std::string::npos) << command << "\n" << run.err;
    }
}

// FFGL 2's type 2 is a mixer; a plugin without parameters says so in one line.
TEST_F(Command, InfoNamesAMixerAndAPluginWithoutParameters) {
  using nlohmann::json;
  Outcome run = Stargarden("info " + PluginPath("QZ2SplitMixer"));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Type         mixer\n"), std::string::npos) << run.out;
  // Compares everything from "About" to the end, so nothing may follow the line about parameters.
  // If "About" is missing, substr throws and the test fails.
  EXPECT_EQ(run.out.substr(run.out.find("About")), "About        Test plugin of the stargarden host\n\nNo parameters\n");

  run = Stargarden("info " + PluginPath("QZ2SplitMixer") + " --json");
  // Stops here on failure, so that the parser below is not given the output of a failed command.
  ASSERT_EQ(run.status, 0) << run.err;
  const json info = json::parse(run.out);
  EXPECT_EQ(info["type"], "mixer");
  EXPECT_EQ(info["typeCode"], 2);
  EXPECT_EQ(info["parameters"], json::array());
}

TEST_F(Command, APluginsOwnLinesArePrintedWithItsNameUnlessQuietPlugins) {
  const std::string render = "render " + PluginPath("QZ2Logger") + " -n 2 --size 96x64 -q -o a.png";
  Outcome run = Stargarden(render);
  ASSERT_EQ(run.status, 0) << run.err;
  // The whole error output is compared, so with -q the host adds no lines of its own while the
  // plugin's still come through. Created and Released appear once each for two frames: one
  // instance serves the whole render.
  EXPECT_EQ(run.err, "QZ2Logger.so: Created pass-through at 96x64\nQZ2Logger.so: Released pass-through\n");
  EXPECT_EQ(run.out.find("QZ2Logger"), std::string::npos) << run.out;
  // The option is accepted both before the command word and after it.
  for (const std::string& quiet : {"--quiet-plugins " + render, render + " --quiet-plugins"}) {
    run = Stargarden(quiet);
    EXPECT_EQ(run.status, 0) << quiet;
    EXPECT_EQ(run.err, "") << quiet;
  }
}

TEST_F(Command, InfoDescribesEvery2xParameter) {
  using nlohmann::json;
  Outcome run = Stargarden("info " + PluginPath("QZ2Values") + " --json");
  ASSERT_EQ(run.status, 0) << run.err;
  const json info = json::parse(run.out);
  EXPECT_EQ(info["apiVersion"], "2.1");
  const json& p = info["parameters"];
  // An assertion, not an expectation, because the checks below index up to 8. The colour Tint
  // takes three entries, 5 to 7, one for each channel.
  ASSERT_EQ(p.size(), 9u);
  EXPECT_EQ(p[0]["type"], "standard");
  EXPECT_EQ(p[0]["min"], -100);
  EXPECT_EQ(p[0]["max"], 155);
  EXPECT_EQ(p[0]["displayName"], "Amount (units)");  // copied out without a nul
  EXPECT_EQ(p[1]["type"], "option");
  EXPECT_EQ(p[1]["options"], json::parse(R"([{"name": "Circle", "value": 10}, {"name": "Square", "value": 20},
                                              {"name": "Star", "value": 30}])"));
  EXPECT_EQ(p[2]["type"], "integer");
  EXPECT_EQ(p[3]["type"], "text");
  EXPECT_EQ(p[4]["type"], "event");
  EXPECT_EQ(p[5]["type"], "red");
  EXPECT_EQ(p[7]["group"], "Tint");
  EXPECT_EQ(p[6]["displayName"], "Tint green");
  EXPECT_EQ(p[8]["visible"], false);
  EXPECT_EQ(p[7]["visible"], true);

  run = Stargarden("info " + PluginPath("QZ2Values"));
  EXPECT_NE(run.out.find("API version  2.1\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"Amount\"  shown as \"Amount (units)\"  range -100..155\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("options Circle = 10, Square = 20, Star = 30"), std::string::npos) << run.out;
  // A hidden parameter is still listed, marked as such.
  EXPECT_NE(run.out.find("\"Secret\"  range 0..1  hidden\n"), std::string::npos) << run.out;

  fs::create_directory(folder / "plugins");
  // Simple test plugins stand in under the file names of two effects, a 2.x one for the boxes and
  // a 1.x one for the tunnel, so the versions listed must come from the files themselves.
  fs::copy_file(PluginPath("QZ2PassThrough"), folder / "plugins" / "QZArrayBoxes.so");
  fs::copy_file(PluginPath("QZNaiveCopy"), folder / "plugins" / "QZTunnel.so");
  run = Stargarden("list --json", "STARGARDEN_PLUGINS=plugins");
  ASSERT_EQ(run.status, 0) << run.err;
  const json list = json::parse(run.out);
  // The list keeps its own fixed order: the tunnel comes first although it was copied second. An
  // effect without a file keeps its entry, with null as its version.
  EXPECT_EQ(list["effects"][0]["apiVersion"], "1.5");
  EXPECT_EQ(list["effects"][1]["apiVersion"], "2.1");
  EXPECT_EQ(list["effects"][2]["apiVersion"], nullptr);  // not built
  // The 2.1 forms that are built follow the six, by the short names render takes.
  fs::create_directory(folder / "plugins-ffgl2");
  fs::copy_file(PluginPath("QZ2PassThrough"), folder / "plugins-ffgl2" / "QZArrayBoxes2.so");
  run = Stargarden("list --json", "STARGARDEN_PLUGINS=plugins");
  ASSERT_EQ(run.status, 0) << run.err;
  const json withForm = json::parse(run.out)["effects"];
  // Just one entry is added: a 2.1 form that is not built is left out, unlike an effect of the
  // main list that is not built.
  ASSERT_EQ(withForm.size(), Effects().size() + 1);
  EXPECT_EQ(withForm.back(), json::parse(R"({"name": "boxes2", "file": "QZArrayBoxes2.so",
                                             "path": "plugins-ffgl2/QZArrayBoxes2.so", "available": true,
                                             "apiVersion": "2.1"})"));
  // Only the status matters here: the name shown by list must be one that render accepts.
  EXPECT_EQ(Stargarden("render boxes2 -n 1 --size 8x8 -o out.png", "STARGARDEN_PLUGINS=plugins").status, 0);
}

}  // namespace
