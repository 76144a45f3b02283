// QZArrayScreens driven through plugMain on the Mesa context, as a host drives it.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DrawSpy.h"
#include "GlTest.h"
#include "GridRotation.h"
#include "QZArrayScreens.h"
#include "ScreenGrid.h"
#include "SeededGenerator.h"
#include "core/Plugin.h"

namespace {

constexpr int kWidth = 128, kHeight = 96;  // aspect 4/3
constexpr int kMiddleRow = kHeight / 2;

// What an 8-bit channel reads after the history's 5 bits.
int Quantised(int v) { return static_cast<int>(std::lround((v >> 3) * 255.0 / 31.0)); }

// Pixel column of screen x of n when the screens cover 80% of the width
// ("Autosize" with "Size" 0.2 and no intervals).
int ScreenColumn(int x, int n) { return static_cast<int>(0.1 * kWidth + (x + 0.5) * 0.8 * kWidth / n); }

class ScreenArray : public PluginFrames {
 public:
  ScreenArray() : PluginFrames("QZArrayScreens", kWidth, kHeight) {}

 protected:
  // Counts, modes and the delay value at the middle of their step.
  void SetCount(const std::string& axis, int n) { Set("Count by " + axis, (n - 1 + 0.5f) / 49); }
  void SetMode(int mode) { Set("Delay mode", (mode + 0.5f) / 10); }
  void SetDelayValue(int v) { Set("Delay value", (v + 0.5f) / 127); }

  using PluginFrames::Frame;
  // One frame of the input as it stands over a cleared target.
  std::vector<Rgba> Frame() {
    target->Clear();
    EXPECT_EQ(effect->Process({input->Struct()}, target->Framebuffer()), FF_SUCCESS);
    return target->Read();
  }
  static Rgba At(const std::vector<Rgba>& pixels, int x, int y = kMiddleRow) { return pixels[y * kWidth + x]; }

  // Screens of the given counts side by side over 80% of the view, one layer.
  void SideBySide(int countX) {
    Set("Size", 0.2f);
    Set("Interval by X", 0.0f);
    Set("Interval by Y", 0.0f);
    SetCount("X", countX);
    SetCount("Y", 1);
    SetCount("Z", 1);
  }
  // Two layers on the same spot, a quarter of the view high: the back one shows
  // the previous frame ("Z1Z2Z3Z4" spreads a delay value of 1 over two layers).
  void StackedPair() {
    Set("Autosize", 0.0f);
    SetCount("X", 1);
    SetCount("Y", 1);
    SetCount("Z", 2);
    SetMode(4);
    SetDelayValue(1);
  }
  // The frame numbers the screens at these columns show, as ages.
  std::vector<int> Ages(const std::vector<Rgba>& pixels, const std::vector<int>& columns, int current) {
    std::vector<int> ages;
    for (int x : columns) {
      const int shown = FrameNumber(At(pixels, x));
      ages.push_back(shown < 0 ? -1 : current - shown);
    }
    return ages;
  }

};

TEST_F(ScreenArray, ParameterTable) {
  const FFUInt32 S = FF_TYPE_STANDARD, B = FF_TYPE_BOOLEAN;
  ExpectParameterTable(plugin, {
      {"Size", S, 0.25f},          {"Ratio", S, 0.5f},          {"Count by X", S, 0.09f},
      {"Count by Y", S, 0.09f},    {"Count by Z", S, 0.09f},    {"Interval by X", S, 0.05f},
      {"Interval by Y", S, 0.05f}, {"Interval by Z", S, 0.0f},  {"Autosize", B, 1.0f},
      {"Position by X", S, 0.5f},  {"Position by Y", S, 0.5f},  {"Position by Z", S, 0.0f},
      {"RotateScreen X", S, 0.5f}, {"RotateScreen Y", S, 0.5f}, {"RotateScreen Z", S, 0.5f},
      {"Blend mode", S, 0.0f},     {"Fov", S, 0.5f},            {"Transparent", S, 1.0f},
      {"Fade speed", S, 0.0f},     {"Delay mode", S, 0.0f},     {"Delay value", S, 0.5f},
      {"Order revers", B, 0.0f},   {"Randomize", S, 0.0f},      {"Random sample", S, 0.0f},
      {"Rotate X", S, 0.5f},       {"Rotate Y", S, 0.5f},       {"Rotate Z", S, 0.5f},
      {"Smooth edges", B, 0.0f},
  });
}

TEST_F(ScreenArray, ParametersReadBackAndDisplay) {
  // After instantiation every parameter holds its default.
  EXPECT_EQ(effect->Get("Count by X"), 4.0f / 49);  // 5 screens
  EXPECT_EQ(effect->Display(plugin.ParameterIndex("Count by Y")), "5");
  EXPECT_EQ(effect->Display(plugin.ParameterIndex("Count by Z")), "5");
  EXPECT_EQ(effect->Get("Interval by X"), 0.05f);
  EXPECT_EQ(effect->Get("Interval by Y"), 0.05f);
  EXPECT_EQ(effect->Get("Interval by Z"), 0.0f);
  EXPECT_EQ(effect->Get("Delay value"), 63.0f / 127);
  EXPECT_EQ(effect->Display(plugin.ParameterIndex("Delay mode")), "Off");
  EXPECT_EQ(effect->Get("Autosize"), 1.0f);
  EXPECT_EQ(effect->Get("Transparent"), 1.0f);
  EXPECT_EQ(effect->Get("Blend mode"), 0.0f);

  const ParameterCase rows[] = {
      {"Count by X", 4.0f / 49, 3.0f / 49, "4"},  // 4/49 read back for count 5, sent again, gives 4
      {"Count by X", 1.0f, 1.0f, "50"},
      {"Count by X", 0.0f, 0.0f, "1"},
      {"Count by Z", 1.7f, 1.0f, "50"},  // outside 0..1: clamped, the tables hold 50
      {"Interval by X", 0.3f, 0.3f, std::nullopt},
      {"Delay mode", 0.7f, 0.6f, "CHESS"},
      {"Delay mode", 1.0f, 1.0f, "RANDXYZ"},
      {"Delay mode", 0.0f, 0.0f, "Off"},
      {"Delay value", 1.0f, 1.0f, std::nullopt},
      {"Random sample", 0.5f, static_cast<float>(16383 / 32767.0), std::nullopt},
      {"Randomize", 0.25f, 0.25f, std::nullopt},
      {"Smooth edges", 1.0f, 1.0f, std::nullopt},
      {"Order revers", 1.0f, 1.0f, std::nullopt},
      {"Blend mode", 0.5f, 0.5f, std::nullopt},
      {"Size", 1.5f, 1.5f, std::nullopt},  // plain floats are stored as received
      {"Fov", -0.25f, -0.25f, std::nullopt},
  };
  for (const ParameterCase& row : rows) ExpectSetReadBackAndDisplay(plugin, *effect, row);

  // Booleans keep the raw 32 bits.
  ASSERT_EQ(effect->SetBits(plugin.ParameterIndex("Autosize"), 0x80000000u), FF_SUCCESS);
  EXPECT_EQ(effect->GetBits(plugin.ParameterIndex("Autosize")), 0x80000000u);
  // Beyond the last index.
  EXPECT_EQ(effect->Set(QZArrayScreens::kSmoothEdges + 1, 0.5f), FF_FAIL);
  EXPECT_EQ(effect->GetBits(QZArrayScreens::kSmoothEdges + 1), FF_FAIL);
  EXPECT_EQ(plugin.Call(FF_SETPARAMETER, 0u, effect->Id()).UIntValue, FF_FAIL);  // no parameter record
}

TEST_F(ScreenArray, RandomDelaysFollowTheSeedAndRandomizeRegeneratesOnlyOnChange) {
  // Eight screens in "RANDXYZ" with ages up to 16 frames; every regeneration of
  // the offsets reseeds the generator the random delays draw from.
  SideBySide(8);
  Set("Delay mode", 1.0f);
  SetDelayValue(16);
  Set("Random sample", 0.25f);
  std::vector<int> columns;
  for (int x = 0; x < 8; ++x) columns.push_back(ScreenColumn(x, 8));

  int frame = 1;
  std::vector<Rgba> pixels;
  for (; frame <= 20; ++frame) pixels = Frame(FrameColour(frame));
  const std::vector<int> seeded = Ages(pixels, columns, frame - 1);
  for (int age : seeded) ASSERT_TRUE(age >= 0 && age <= 16) << age;
  ASSERT_NE(std::count(seeded.begin(), seeded.end(), seeded[0]), 8) << "the delays should differ";

  auto delaysAfter = [&](float randomize) {
    Set("Randomize", randomize);  // tiny: the displacement stays far below a pixel
    SetDelayValue(17);            // mark the delays for rebuilding
    SetDelayValue(16);
    pixels = Frame(FrameColour(frame));
    return Ages(pixels, columns, frame++);
  };
  EXPECT_EQ(delaysAfter(1e-4f), seeded);  // a new amplitude regenerates: the seed again
  EXPECT_NE(delaysAfter(1e-4f), seeded);  // the same amplitude does nothing: the generator runs on
  EXPECT_EQ(delaysAfter(2e-4f), seeded);
}

TEST_F(ScreenArray, RandomDelaysDrawFromTheSeedInTheDocumentedOrder) {
  // "Random sample" 0.25 seeds 8191 and draws all 375,000 offsets; a rebuild in
  // "X1X2Y1Y2" then draws its fifty fractions too, and the "RANDXYZ" rebuild
  // fifty more before one draw per screen. Worked out here from the generator
  // alone, not from the delay table code.
  SideBySide(8);
  Set("Random sample", 0.25f);
  SetMode(2);
  SetDelayValue(16);
  Frame(FrameColour(1));
  Set("Delay mode", 1.0f);
  int frame = 2;
  std::vector<Rgba> pixels;
  for (; frame <= 21; ++frame) pixels = Frame(FrameColour(frame));

  SeededGenerator::Seed(8191);
  for (int i = 0; i < 375000 + 50 + 50; ++i) SeededGenerator::Next();
  const double q = static_cast<float>(16 * 128 / (128.0 * 127));
  std::vector<int> expected, columns;
  for (int x = 0; x < 8; ++x) {
    const int d = 128 - static_cast<int>(SeededGenerator::Next() * 128.0 / 32767 * q);
    expected.push_back((128 - d) % 128);
    columns.push_back(ScreenColumn(x, 8));
  }
  EXPECT_EQ(Ages(pixels, columns, frame - 1), expected);
}

TEST_F(ScreenArray, DelayPatternsShowTheRightFrames) {
  struct Row {
    int mode, value;
    bool reverse;
    std::vector<int> ages;  // of the four screens, left to right
  };
  // Mode 2 spreads V = 4 over four columns: q = 4·128/(4·127) = 1.0079 frames a
  // step, d = trunc(128 − x·q) = 128, 126, 125, 124. Reversed, trunc(129 − (4 − x)·q).
  // "CHESS" with V = 2 puts the even screens trunc(128 − q) = 126, two frames back.
  const Row rows[] = {
      {2, 4, false, {0, 2, 3, 4}},
      {2, 4, true, {4, 3, 2, 1}},
      {6, 2, false, {2, 0, 2, 0}},
      {0, 127, false, {0, 0, 0, 0}},
  };
  SideBySide(4);
  std::vector<int> columns;
  for (int x = 0; x < 4; ++x) columns.push_back(ScreenColumn(x, 4));
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "mode " << r.mode << " value " << r.value << " reverse " << r.reverse);
    SetMode(r.mode);
    SetDelayValue(r.value);
    Set("Order revers", r.reverse ? 1.0f : 0.0f);
    std::vector<Rgba> pixels;
    for (int k = 1; k <= 8; ++k) pixels = Frame(FrameColour(k));
    EXPECT_EQ(Ages(pixels, columns, 8), r.ages);
    SetMode(0);  // back to slot 0 for the next row
  }
}

TEST_F(ScreenArray, DefaultsAddFiveLayersAtTheCentre) {
  // The middle screen of every layer covers the centre of the view.
  const int v = Quantised(36);
  Rgba centre = At(Frame({36, 36, 36, 255}), kWidth / 2);
  EXPECT_NEAR(centre.r, 5 * v, 3);
  EXPECT_NEAR(centre.g, 5 * v, 3);
}

TEST_F(ScreenArray, BlendModes) {
  // The back screen shows frame A, the front one frame B, over black.
  const Rgba A{200, 60, 100, 255}, B{60, 180, 100, 255};
  struct Row {
    float blend, transparent;
    std::array<double, 2> weights;  // of A and B, for the additive and transparent rows
    bool maximum;
  };
  const Row rows[] = {
      {0.0f, 1.0f, {1, 1}, false},        // additive: overlaps brighten
      {0.0f, 0.5f, {0.5, 0.5}, false},
      {0.5f, 1.0f, {0, 0}, true},         // the brighter of the two, per channel
      {0.5f, 0.3f, {0, 0}, true},         // "Transparent" plays no part
      {1.0f, 1.0f, {0, 1}, false},        // the front screen covers the back one
      {1.0f, 0.5f, {0.25, 0.5}, false},   // each half transparent over what is behind
  };
  StackedPair();
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "blend " << r.blend << " transparent " << r.transparent);
    Set("Blend mode", r.blend);
    Set("Transparent", r.transparent);
    Frame(A);
    Rgba p = At(Frame(B), kWidth / 2);
    const int a[3] = {Quantised(A.r), Quantised(A.g), Quantised(A.b)};
    const int b[3] = {Quantised(B.r), Quantised(B.g), Quantised(B.b)};
    const uint8_t got[3] = {p.r, p.g, p.b};
    for (int c = 0; c < 3; ++c) {
      const double expected =
          r.maximum ? std::max(a[c], b[c]) : std::min(255.0, r.weights[0] * a[c] + r.weights[1] * b[c]);
      EXPECT_NEAR(got[c], expected, 3) << "channel " << c;
    }
    EXPECT_EQ(At(target->Read(), 2, 2).r, 0);  // outside the screens nothing is drawn
  }
}

TEST_F(ScreenArray, FadeSpeedDimsTheLayersWithDepth) {
  // Five small layers 25 apart, the grid turned 90° about Y so that they stand
  // side by side (back layer on the left); the fade still sees their depth.
  Set("Autosize", 0.0f);
  Set("Size", 0.15f);
  SetCount("X", 1);
  SetCount("Y", 1);
  SetCount("Z", 5);
  Set("Interval by Z", 0.25f);
  Set("Rotate Y", 0.75f);
  Set("Fade speed", 1.0f);
  const std::vector<Rgba> pixels = Frame({252, 252, 252, 255});

  std::vector<int> brightness;  // the middle of each lit run of the middle row
  for (int x = 0; x < kWidth;) {
    if (At(pixels, x).r == 0) {
      ++x;
      continue;
    }
    int end = x;
    while (end < kWidth && At(pixels, end).r != 0) ++end;
    brightness.push_back(At(pixels, (x + end) / 2).r);
    x = end;
  }
  ASSERT_EQ(brightness.size(), 5u);
  // min(1, 2^(−20·(zNorm + 0.01)) + 0.05) for zNorm = 1, 0.75, 0.5, 0.25, 0.
  const double factors[5] = {0.05, 0.05 + std::pow(2, -15.2), 0.05 + std::pow(2, -10.2), 0.05 + std::pow(2, -5.2),
                             0.05 + std::pow(2, -0.2)};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(brightness[i], 255 * factors[i], 2) << "layer " << 4 - i;
  EXPECT_NEAR(brightness[4] / 255.0, 0.92, 0.01);
  EXPECT_NEAR(brightness[0] / 255.0, 0.05, 0.01);

  // One layer: front and back depth coincide and nothing fades.
  SetCount("Z", 1);
  EXPECT_GE(At(Frame(), kWidth / 2).r, 253);
}

TEST_F(ScreenArray, AScreenTurnedAboutYIsDrawnMirrored) {
  std::vector<Rgba> picture(kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      picture[y * kWidth + x] = x < kWidth / 2 ? Rgba{252, 4, 4, 255} : Rgba{4, 252, 4, 255};
  input->Upload(reinterpret_cast<const uint8_t*>(picture.data()));
  SideBySide(1);
  const int left = kWidth / 2 - 24, right = kWidth / 2 + 24;
  for (float turn : {0.5f, 0.0f, 1.0f}) {
    SCOPED_TRACE(turn);
    Set("RotateScreen Y", turn);
    std::vector<Rgba> pixels = Frame();
    const bool mirrored = turn != 0.5f;
    EXPECT_GT(mirrored ? At(pixels, left).g : At(pixels, left).r, 200);
    EXPECT_GT(mirrored ? At(pixels, right).r : At(pixels, right).g, 200);
  }
}

TEST_F(ScreenArray, InputAlphaBelowOneHalfAddsNothing) {
  SideBySide(1);
  struct Row {
    float blend;
    uint8_t alpha;
    bool drawn;
  };
  const Row rows[] = {{0.0f, 100, false}, {0.0f, 200, true}, {1.0f, 100, false}, {1.0f, 200, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "blend " << r.blend << " alpha " << int(r.alpha));
    Set("Blend mode", r.blend);
    Rgba p = At(Frame({204, 204, 204, r.alpha}), kWidth / 2);
    if (r.drawn)
      EXPECT_NEAR(p.r, Quantised(204), 3);
    else
      EXPECT_EQ(p.r, 0);
  }
}

TEST_F(ScreenArray, DrawsWithItsFrustumAndOrientationAndLeavesTheDefaults) {
  // An input of another size than the host's viewport: smooth edges still fill the viewport.
  InputTexture small(64, 48);
  small.Fill({252, 252, 252, 255});
  Set("Blend mode", 0.5f);
  Set("RotateScreen Z", 0.75f);
  for (float smooth : {0.0f, 1.0f}) {
    SCOPED_TRACE(smooth);
    Set("Smooth edges", smooth);
    for (int frame = 0; frame < 2; ++frame) {
      target->Clear();
      ASSERT_EQ(effect->Process({small.Struct()}, target->Framebuffer()), FF_SUCCESS);
      const int viewport[4] = {0, 0, kWidth, kHeight};
      ExpectDefaultGlState(target->Framebuffer(), viewport);
      // The frustum of this frame (aspect of the 64 × 48 input) and the screen orientation.
      const DrawMatrices& draw = LastDraw();
      EXPECT_NEAR(draw.projection[0], 6.35 / (5 * 4.0 / 3), 1e-5);
      EXPECT_NEAR(draw.projection[5], 6.35 / 5, 1e-5);
      EXPECT_NEAR(draw.modelview[1], 1.0, 1e-6);  // 90° about Z
      EXPECT_GT(At(target->Read(), kWidth / 2, kHeight / 2).b, 200);  // the picture reached the host
    }
  }
}

TEST_F(ScreenArray, NoInputFailsAndDrawsNothing) {
  target->Clear({10, 20, 30, 255});
  EXPECT_EQ(effect->Process({}, target->Framebuffer()), FF_FAIL);
  FFGLTextureStruct* none = nullptr;
  ProcessOpenGLStruct frame{};
  frame.numInputTextures = 1;
  frame.inputTextures = &none;
  frame.HostFBO = target->Framebuffer();
  EXPECT_EQ(effect->ProcessRaw(&frame), FF_FAIL);
  for (Rgba p : target->Read()) ASSERT_EQ(p.r, 10);
}

TEST_F(ScreenArray, GridRotationMatchesTheModelviewStack) {
  arraygrid::GridSettings s{};
  s.aspect = 4.0f / 3;
  s.nearPlane = 6.35;
  s.countX = 3, s.countY = 4, s.countZ = 6;
  s.size = 0.3f, s.ratio = 0.5f;
  s.intervalX = 4, s.intervalY = 6, s.intervalZ = 10;
  s.autosize = true;
  s.positionX = 0.7f, s.positionY = 0.2f, s.positionZ = 0.4f;
  const screenarray::ScreenLayout l = screenarray::LayOutScreens(s);
  const float rx = 0.61f, ry = 0.27f, rz = 0.93f;
  float cpu[16], gl[16];
  arraygrid::GridRotation(l.centreX, l.centreY, l.centreZ, rx, ry, rz, cpu);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glTranslatef(l.centreX, l.centreY, l.centreZ);
  glRotatef((rx - 0.5f) * 360, 1, 0, 0);
  glRotatef((ry - 0.5f) * 360, 0, 1, 0);
  glRotatef((rz - 0.5f) * 360, 0, 0, 1);
  glTranslatef(-l.centreX, -l.centreY, -l.centreZ);
  glGetFloatv(GL_MODELVIEW_MATRIX, gl);
  glPopMatrix();
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(cpu[i], gl[i], 1e-4) << i;
}

}  // namespace
