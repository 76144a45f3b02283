// stargarden as a host for any FFGL plugin: texture sizes, chains, sources and
// mixers, plugins it must refuse, parameter names and the JSON descriptions.
#include <nlohmann/json.hpp>

#include "CommandFixture.h"
#include "render/Effects.h"

namespace {

const std::string kNaiveCopy = PluginPath("QZNaiveCopy");
const std::string kSplitMixer = PluginPath("QZSplitMixer");
const std::string kSource = PluginPath("QZColourSource");

bool IsBlack(const uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 0; }

TEST_F(Command, ExactSizeTexturesByDefaultAndPaddedOnesOnRequest) {
  // A plugin that samples its input over 0..1, ignoring the padding, as most do.
  ASSERT_EQ(Stargarden("render " + kNaiveCopy + " -n 1 --size 320x180 -o exact.png").status, 0);
  EXPECT_EQ(Difference(Decode("exact.png")[0], Pattern(0, 320, 180)), 0);

  // In a 512x256 texture the picture fills only the lower left 320x180 texels:
  // 62.5 % of the width and 70.3 % of the height of the output.
  Outcome run = Stargarden("render " + kNaiveCopy + " --pot-textures -n 1 --size 320x180 -o padded.png");
  ASSERT_EQ(run.status, 0) << run.err;
  Image padded = Decode("padded.png")[0];
  int drawnOutside = 0, blackInside = 0;
  for (int y = 0; y < 180; ++y)
    for (int x = 0; x < 320; ++x) {
      const bool inside = x < 198 && y > 55;  // rows counted from the top
      const bool outside = x > 202 || y < 51;
      drawnOutside += outside && !IsBlack(padded.At(x, y));
      blackInside += inside && IsBlack(padded.At(x, y));
    }
  EXPECT_EQ(drawnOutside, 0);
  EXPECT_LT(blackInside, 198 * 124 / 10);  // the pattern's own black parts
}

TEST_F(Command, ThePacksEffectsDrawTheSamePictureFromPaddedTextures) {
  for (const Effect& effect : Effects()) {
    // The multi-sphere keeps its samples a fixed 0.025 of the texture from the
    // picture's edges, a fraction of a texel more of the picture when padded.
    const double tolerance = effect.name == "spheres" ? 1 : 0;
    if (!fs::exists(PluginPath(effect.file.substr(0, effect.file.size() - 3)))) continue;
    const std::string render = "render " + effect.name + " -n 3 --size 120x68 -q ";
    ASSERT_EQ(Stargarden(render + "-o exact.png", "STARGARDEN_PLUGINS=" STARGARDEN_PLUGIN_DIR).status, 0);
    ASSERT_EQ(Stargarden(render + "--pot-textures -o padded.png", "STARGARDEN_PLUGINS=" STARGARDEN_PLUGIN_DIR).status,
              0);
    EXPECT_LE(Difference(Decode("exact_0003.png")[0], Decode("padded_0003.png")[0]), tolerance) << effect.name;
  }
}

TEST_F(Chain, EachEffectTakesThePictureOfTheOneBefore) {
  const std::string tunnel = "tunnel --set 'Count rings=0.2' --set 'Delay mode=0.2'";
  ExpectSame(Render(tunnel + " QZPassThrough", "chained"), Render(tunnel, "alone"), "tunnel, then a pass-through");

  // Two tunnels keep their own histories: the chain draws what the second
  // tunnel draws from the first one's pictures rendered beforehand.
  const std::string delays = "--set '1:Delay mode=0.2' --set '1:Delay value=0'";  // each ring a frame older
  Render("tunnel " + delays, "first", 4);
  const std::vector<Image> both = Render("tunnel tunnel " + delays + " --set '2:Rotate by Z=0.3'", "both", 4);
  EXPECT_GT(Difference(both.back(), Image(96, 64)), 10) << "the tunnels draw nothing to compare";
  ExpectSame(both, Render("tunnel -i first_%04d.png --set 'Rotate by Z=0.3'", "second", 4), "two tunnels");
}

TEST_F(Chain, AnEffectDrawsTheSamePictureFirstOrAfterAnExactCopy) {
  // The spheres sample their input between texels and at its edges, and set
  // no filtering of their own: a picture from the stage before is sampled as
  // the input is (linear, clamped to the edge), not nearest.
  if (!fs::exists(PluginPath("QZMultiSphere"))) GTEST_SKIP() << "the spheres are not built";
  const std::vector<Image> alone = Render("spheres", "alone");
  for (const char* copy : {"QZNaiveCopy", "QZ2PassThrough", "QZNaiveCopy QZ2PassThrough"})
    ExpectSame(Render(std::string(copy) + " spheres", "after"), alone, std::string(copy) + ", then the spheres");
}

TEST_F(Command, APluginFileInTheCurrentFolderLoadsByItsBareName) {
  fs::copy_file(kNaiveCopy, folder / "Blur.so");
  Outcome run = Stargarden("info Blur.so");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Plugin       ./Blur.so\n"), std::string::npos) << run.out;
  run = Stargarden("render Blur.so --set Blur.so:Litter=1 -n 1 --size 8x8 -o out.png");
  EXPECT_EQ(run.status, 0) << run.err;
}

TEST_F(Chain, EveryPluginStartsFromOpenGLsDefaults) {
  // The copy between them leaves blending, masks, matrices, depth, culling,
  // scissor and a bound texture changed; the host puts them back.
  const std::string chain = "tunnel QZNaiveCopy boxes --set 'boxes:Count by X=0.2'";
  const std::vector<Image> clean = Render(chain, "clean");
  EXPECT_GT(Difference(clean.back(), Image(96, 64)), 10) << "the boxes draw nothing to compare";
  ExpectSame(Render(chain + " --set 'QZNaiveCopy:Litter=1'", "littered"), clean, "littered");
}

TEST_F(Chain, SettingsGoToTheFirstEffectWithTheNameOrToTheOneAddressed) {
  struct Case {
    std::string sets;
    uint8_t red;  // the second colour effect's, which is the chain's picture
  } cases[] = {
      {"--set Red=1", 64},  // the first has Red: the second keeps its default 0.25
      {"--set 2:Red=1", 255},
      {"--set QZParameterColour:Red=1", 64},
      {"--set '1:Red=1' --set '2:Red=0.5'", 128},
  };
  for (const Case& c : cases) {
    std::vector<Image> picture = Render("QZParameterColour QZParameterColour " + c.sets, "colour", 1);
    EXPECT_NEAR(picture[0].rgba[0], c.red, 1) << c.sets;
  }
}

TEST_F(Command, SourcesDrawWithoutInputAndMixersTakeTheSecondInput) {
  // A source fails a frame that hands it an input.
  Outcome run = Stargarden("render " + kSource + " --set Red=1 --set 'H\\V texture=0' -n 1 --size 96x64 -o red.png");
  ASSERT_EQ(run.status, 0) << run.err;
  const Image source = Decode("red.png")[0];
  const uint8_t* red = source.At(10, 10);
  EXPECT_TRUE(red[0] == 255 && red[1] == 0 && red[2] == 191) << int(red[0]) << " " << int(red[1]);

  // Input 1 in the left half, input 2 in the right.
  run = Stargarden("render " + kSplitMixer + " --input2 red.png -n 2 --size 96x64 -o mixed.png");
  ASSERT_EQ(run.status, 0) << run.err;
  Image mixed = Decode("mixed_0002.png")[0], pattern = Pattern(1, 96, 64);
  int wrong = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 96; ++x) {
      const uint8_t* want = x < 48 ? pattern.At(x, y) : red;
      wrong += std::abs(mixed.At(x, y)[0] - want[0]) + std::abs(mixed.At(x, y)[2] - want[2]) > (x == 47 || x == 48) * 600;
    }
  EXPECT_EQ(wrong, 0);
  // Without --input2, the pattern.
  ASSERT_EQ(Stargarden("render " + kSplitMixer + " -n 1 --size 96x64 -o twice.png").status, 0);
  EXPECT_EQ(Difference(Decode("twice.png")[0], Pattern(0, 96, 64)), 0);
  ASSERT_EQ(Stargarden("render " + PluginPath("QZTitleMixer") + " -n 1 --size 16x16 -o title.png").status, 0);
}

TEST_F(Command, PicturesAndInputsTheChainCannotUseAreWarnedOf) {
  Outcome run = Stargarden("render " + kPassThrough + " " + kSource + " --input2 unused.png -n 1 --size 8x8 -o a.png");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "warning: QZColourSource is a source and draws without an input: the pictures of QZPassThrough "
                     "before it are not used\nwarning: --input2 is not used: no effect of the chain is a mixer\n");
}

TEST_F(Command, RefusesPluginsItCannotHostByWhatTheyNeed) {
  struct Case {
    std::string args, message;
  } cases[] = {
      {"render " + PluginPath("QZThreeInputs") + " -o out.mp4",
       "QZThreeInputs.so: the effect needs 3 inputs; stargarden gives at most 2"},
      {"render " + kNaiveCopy + " " + kSource + " --set Nothing=1 -o out.mp4",
       "no effect of the chain has a parameter named \"Nothing\""},
      // "QZNaiveCopy:" names the copy, which has no Red.
      {"render " + kNaiveCopy + " " + kSource + " --set QZNaiveCopy:Red=1 -o out.mp4",
       "QZNaiveCopy.so has no parameter named \"Red\""},
  };
  for (const Case& c : cases) {
    Outcome run = Stargarden(c.args);
    EXPECT_EQ(run.status, 2) << c.args;
    EXPECT_NE(run.err.find("stargarden: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args << "\n" << run.err;
    EXPECT_EQ(Files(), std::vector<std::string>{}) << c.args;
  }
}

TEST_F(Command, NamesMatchWithoutTheirTrailingSpaces) {
  // The copy's "Litter" is padded with spaces to 16 characters.
  for (const char* set : {"Litter=1", "'Litter   =1'", "'Litter          =1'", "QZNaiveCopy:Litter=1"}) {
    Outcome run = Stargarden("render " + kNaiveCopy + " --set " + set + " -n 1 --size 8x8 -o out.png");
    EXPECT_EQ(run.status, 0) << set << "\n" << run.err;
  }
  Outcome run = Stargarden("info " + kNaiveCopy);
  EXPECT_NE(run.out.find("      0  boolean   0         -             \"Litter\"\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("API version  1.5\n"), std::string::npos) << run.out;
}

TEST_F(Command, ValuesOutsideZeroToOneAreWarnedOfAndStillSent) {
  Outcome run = Stargarden("render " + kColour + " --set 'Blue \"quoted\"=-0.5' --set 'H\\V texture=0:1.5' --set Red=1 "
                           "-n 3 --size 8x8 -o out.png");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("warning: QZParameterColour: \"Blue \"quoted\"\" set to -0.5, outside FFGL's 0..1 range"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("\"H\\V texture\" set to 1.5, outside FFGL's 0..1 range"), std::string::npos) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
  // Sent as given: the colour effect fails a frame whose red is above 1.
  EXPECT_NE(Stargarden("render " + kColour + " --set Red=1.5 -n 1 --size 8x8 -o out.png").err.find("failed to draw"),
            std::string::npos);
}

TEST_F(Command, ListAndInfoDescribeThePluginsAsJson) {
  using nlohmann::json;
  Outcome run = Stargarden("info " + kNaiveCopy + " --json");
  ASSERT_EQ(run.status, 0) << run.err;
  json info = json::parse(run.out);
  EXPECT_EQ(info["id"], "QZS1");
  EXPECT_EQ(info["name"], "QZNaiveCopy");
  EXPECT_EQ(info["type"], "effect");
  EXPECT_EQ(info["apiVersion"], "1.5");
  EXPECT_EQ(info["apiMinor"], 500);
  EXPECT_EQ(info["about"], "Test plugin of the stargarden host");
  ASSERT_EQ(info["parameters"].size(), 1u);
  EXPECT_EQ(info["parameters"][0],
            json::parse(R"({"index": 0, "name": "Litter", "exactName": "Litter          ", "type": "boolean",
                            "typeCode": 0, "default": 0.0, "display": null, "displayName": "Litter",
                            "min": 0.0, "max": 1.0, "options": [], "group": "", "visible": true})"));

  run = Stargarden("info " + kPassThrough + " --json");
  ASSERT_EQ(run.status, 0) << run.err;
  info = json::parse(run.out);
  EXPECT_EQ(info["parameters"][0]["default"], 0.04);  // the float's shortest decimal
  EXPECT_EQ(info["parameters"][0]["display"], "4");
  EXPECT_EQ(info["parameters"][4]["name"], "A name longer th");

  fs::create_directory(folder / "plugins");
  fs::copy_file(kPassThrough, folder / "plugins" / "QZArrayBoxes.so");
  run = Stargarden("list --json", "STARGARDEN_PLUGINS=plugins");
  ASSERT_EQ(run.status, 0) << run.err;
  json list = json::parse(run.out);
  EXPECT_EQ(list["folder"], "plugins");
  ASSERT_EQ(list["effects"].size(), Effects().size());
  EXPECT_EQ(list["effects"][1], json::parse(R"({"name": "boxes", "file": "QZArrayBoxes.so",
                                                 "path": "plugins/QZArrayBoxes.so", "available": true,
                                                 "apiVersion": "1.0"})"));
  EXPECT_EQ(list["effects"][0]["available"], false);
}

TEST_F(Command, InfoKeepsWhatPluginsPrintOffStandardOutput) {
  if (!fs::exists(PluginPath("QZTunnel"))) GTEST_SKIP() << "the tunnel is not built";
  Outcome run = Stargarden("info tunnel --json", "STARGARDEN_PLUGINS=" STARGARDEN_PLUGIN_DIR);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(nlohmann::json::parse(run.out)["name"], "QZTunnel");
  EXPECT_NE(run.err.find("InitGL"), std::string::npos) << run.err;
}

}  // namespace
