// QZFontanScreens driven through plugMain on the Mesa context, as a host drives it.
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DrawSpy.h"
#include "GlTest.h"
#include "Plugin.h"

namespace {

constexpr int kWidth = 128, kHeight = 96;

// What an 8-bit channel reads after the history's 5 bits.
int Quantised(int v) { return static_cast<int>(std::lround((v >> 3) * 255.0 / 31.0)); }

class Fountain : public GlTest {
 protected:
  void SetUp() override {
    input = std::make_unique<InputTexture>(kWidth, kHeight);
    target = std::make_unique<RenderTarget>(kWidth, kHeight);
    effect = std::make_unique<Instance>(plugin, kWidth, kHeight);
  }
  void TearDown() override {
    effect.reset();
    target.reset();
    input.reset();
  }

  void Set(const std::string& name, float value) { ASSERT_EQ(effect->Set(name, value), FF_SUCCESS) << name; }

  // One screen at rest on the emitter, straight ahead of the eye: it fills the
  // centre of the view. Nine are launched each frame while "Density" is 1; the
  // window holds only the newest.
  void OneStillScreen() {
    Set("Count", 0.0f);
    Set("Speed", 0.0f);
    Set("Density", 1.0f);
  }

  Rgba Centre(Rgba colour, Rgba background = {0, 0, 0, 0}) {
    input->Fill(colour);
    target->Clear(background);
    EXPECT_EQ(effect->Process({input->Struct()}, target->Framebuffer()), FF_SUCCESS);
    return target->Read()[kHeight / 2 * kWidth + kWidth / 2];
  }
  // The frame number the centre shows, or -1 for none.
  int CentreFrame(int k) { return FrameNumber(Centre(FrameColour(k))); }

  Plugin plugin{PluginPath("QZFontanScreens")};
  std::unique_ptr<InputTexture> input;
  std::unique_ptr<RenderTarget> target;
  std::unique_ptr<Instance> effect;
};

TEST_F(Fountain, InformationRecord) { ExpectPackInformation(plugin, "QZSC", "QZFontanOfScreen"); }

TEST_F(Fountain, ParameterTable) {
  const FFUInt32 S = FF_TYPE_STANDARD, B = FF_TYPE_BOOLEAN;
  ExpectParameterTable(plugin, {
      {"Size", S, 0.5f},        {"Ratio", S, 0.5f},       {"Count", S, 0.2f},       {"Density", S, 0.5f},
      {"Speed", S, 0.5f},       {"Dispersion", S, 0.5f},  {"Gravity", S, 0.5f},     {"Eye X", S, 0.5f},
      {"Eye Y", S, 0.5f},       {"Eye Z", S, 0.5f},       {"Fontan X", S, 0.5f},    {"Fontan Y", S, 0.5f},
      {"Fontan Z", S, 0.5f},    {"Rotate by H", S, 0.5f}, {"Rotate by V", S, 0.5f}, {"Fov", S, 0.5f},
      {"Bright", S, 1.0f},      {"Freeze", B, 0.0f},      {"Blend", B, 1.0f},
  });
}

TEST_F(Fountain, ParametersReadBackAndDisplay) {
  const FFUInt32 count = plugin.ParameterIndex("Count");
  EXPECT_EQ(effect->Get(count), 999.0f / 4999);  // 0.2·4999 + 1 = 1000.8: 1000 screens
  EXPECT_EQ(effect->Display(count), "1000");
  struct Row {
    const char* name;
    float value, readBack;
    std::optional<std::string> display;
  };
  const Row rows[] = {
      {"Count", 1.0f, 1.0f, "5000"},
      {"Count", 0.0f, 0.0f, "1"},
      {"Count", 1.5f, 1.0f, "5000"},  // held within the ring
      {"Size", 0.7f, 0.7f, std::nullopt},
      {"Bright", 2.0f, 2.0f, std::nullopt},  // plain floats are stored as received
      {"Freeze", 1.0f, 1.0f, std::nullopt},
      {"Freeze", 0.0f, 0.0f, std::nullopt},
      {"Blend", 0.0f, 0.0f, std::nullopt},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.name << " " << r.value);
    const FFUInt32 index = plugin.ParameterIndex(r.name);
    ASSERT_EQ(effect->Set(index, r.value), FF_SUCCESS);
    EXPECT_EQ(effect->Get(index), r.readBack);
    EXPECT_EQ(effect->Display(index), r.display);
  }
  ASSERT_EQ(effect->SetBits(plugin.ParameterIndex("Freeze"), 0x80000000u), FF_SUCCESS);  // negative zero is on
  EXPECT_EQ(effect->GetBits(plugin.ParameterIndex("Freeze")), 0x80000000u);
  EXPECT_EQ(effect->Set(19, 0.5f), FF_FAIL);
  EXPECT_EQ(effect->GetBits(19), FF_FAIL);
}

TEST_F(Fountain, FreezeKeepsTheFrameOfEmission) {
  // Frame 1 launches the screen; frames 2..5 launch none. Live, the screen
  // shows each new frame; frozen, the frame it was launched in.
  for (bool frozen : {false, true}) {
    SCOPED_TRACE(frozen ? "frozen" : "live");
    Set("Freeze", frozen ? 1.0f : 0.0f);
    OneStillScreen();
    EXPECT_EQ(CentreFrame(1), 1);
    Set("Density", 0.0f);
    int shown = -1;
    for (int k = 2; k <= 5; ++k) shown = CentreFrame(k);
    EXPECT_EQ(shown, frozen ? 1 : 5);
  }
}

TEST_F(Fountain, OnlyAnOnOffChangeOfFreezeEmptiesTheHistory) {
  // The screen is launched in frame 2, into slice 1.
  Set("Freeze", 1.0f);
  OneStillScreen();
  Set("Density", 0.0f);
  CentreFrame(1);
  Set("Density", 1.0f);
  CentreFrame(2);
  Set("Density", 0.0f);
  Set("Freeze", 0.5f);  // still on: the frames stay
  EXPECT_EQ(CentreFrame(3), 2);
  Set("Freeze", 1.0f);
  EXPECT_EQ(CentreFrame(4), 2);

  // Off and on again: the history is made anew from slice 0 on, and slice 1
  // holds nothing (transparent black adds nothing to the black target).
  Set("Freeze", 0.0f);
  Set("Freeze", 1.0f);
  const Rgba p = Centre(FrameColour(5));
  EXPECT_EQ(p.r + p.g + p.b, 0);

  // A screen launched while live carries the centre of the one slice, 0.5: once
  // frozen it shows the middle slice of the new history, empty until written.
  Set("Freeze", 0.0f);
  Set("Density", 1.0f);
  EXPECT_EQ(CentreFrame(6), 6);
  Set("Density", 0.0f);
  Set("Freeze", 1.0f);
  const Rgba q = Centre(FrameColour(7));
  EXPECT_EQ(q.r + q.g + q.b, 0);
}

TEST_F(Fountain, BlendAndBright) {
  // Over a grey target: blended, source + destination·(1 − source) for opaque
  // input; depth-tested, the screen replaces what is there.
  const Rgba colour{200, 96, 40, 255}, grey{100, 100, 100, 255};
  struct Row {
    float blend, bright;
  };
  const Row rows[] = {{1.0f, 1.0f}, {1.0f, 0.5f}, {0.0f, 1.0f}, {0.0f, 0.5f}, {0.0f, 0.0f}};
  OneStillScreen();
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "blend " << r.blend << " bright " << r.bright);
    Set("Blend", r.blend);
    Set("Bright", r.bright);
    const Rgba p = Centre(colour, grey);
    const int in[3] = {Quantised(colour.r), Quantised(colour.g), Quantised(colour.b)};
    const uint8_t got[3] = {p.r, p.g, p.b};
    for (int c = 0; c < 3; ++c) {
      const double source = in[c] * r.bright;
      const double expected = r.blend != 0.0f ? source + 100 * (1 - source / 255) : source;
      EXPECT_NEAR(got[c], expected, 3) << "channel " << c;
    }
  }
}

TEST_F(Fountain, CameraScalesTheScreensAndTheEyeOffset) {
  struct Row {
    float size, ratio, eyeX, eyeZ;
    float sx, sy, tx, tz;
  };
  const Row rows[] = {
      {0.5f, 0.5f, 0.5f, 0.5f, 25, 25, 0, -100},
      {0.5f, 1.0f, 1.0f, 0.5f, 25, 50, 200, -100},  // the eye offset is scaled with the screens
      {1.0f, 0.5f, 0.25f, 1.0f, 100, 100, -50, 400},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "size " << r.size << " ratio " << r.ratio << " eye " << r.eyeX);
    Set("Size", r.size);
    Set("Ratio", r.ratio);
    Set("Eye X", r.eyeX);
    Set("Eye Z", r.eyeZ);
    Centre(FrameColour(1));
    const float* m = LastDraw().modelview;
    EXPECT_FLOAT_EQ(m[0], r.sx);
    EXPECT_FLOAT_EQ(m[5], r.sy);
    EXPECT_FLOAT_EQ(m[12], r.sx * r.tx);
    EXPECT_FLOAT_EQ(m[13], 0.0f);
    EXPECT_FLOAT_EQ(m[14], r.tz);
  }
}

TEST_F(Fountain, SizeZeroDrawsNothing) {
  OneStillScreen();
  Set("Size", 0.0f);
  const Rgba p = Centre(FrameColour(1));
  EXPECT_EQ(p.r + p.g + p.b, 0);
}

TEST_F(Fountain, LeavesTheDefaultsInBothDrawModes) {
  for (float blend : {1.0f, 0.0f}) {
    SCOPED_TRACE(blend);
    Set("Blend", blend);
    Set("Freeze", 1.0f - blend);
    Centre(FrameColour(1));
    const int viewport[4] = {0, 0, kWidth, kHeight};
    ExpectDefaultGlState(target->Framebuffer(), viewport);
  }
}

}  // namespace
