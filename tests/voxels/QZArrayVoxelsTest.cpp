// QZArrayVoxels driven through plugMain on the Mesa context, as a host drives it.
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
constexpr int kMiddleRow = kHeight / 2;

// What an 8-bit channel reads after the history's 5 bits.
int Quantised(int v) { return static_cast<int>(std::lround((v >> 3) * 255.0 / 31.0)); }

class VoxelArray : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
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
  // Counts at the middle of their step.
  void SetCount(const std::string& axis, int n) { Set("Count by " + axis, (n - 1 + 0.5f) / (axis == "Z" ? 127 : 499)); }

  std::vector<Rgba> Frame(Rgba colour) {
    input->Fill(colour);
    target->Clear();
    EXPECT_EQ(effect->Process({input->Struct()}, target->Framebuffer()), FF_SUCCESS);
    return target->Read();
  }
  static Rgba At(const std::vector<Rgba>& pixels, int x, int y = kMiddleRow) { return pixels[y * kWidth + x]; }

  // One point per layer, the layers turned 90° about Y so that they stand side
  // by side along the middle row, the front layer on the right.
  void LayersSideBySide(int layers) {
    SetCount("X", 1);
    SetCount("Y", 1);
    SetCount("Z", layers);
    Set("Rotate by Y", 0.75f);
    Set("Point Size", 0.3f);  // 5.76 pixels
  }
  // The frame number each lit run of the middle row shows, front layer first.
  static std::vector<int> LayerFrames(const std::vector<Rgba>& pixels) {
    std::vector<int> frames;
    for (int x = kWidth - 1; x >= 0;) {
      if (FrameNumber(At(pixels, x)) < 0) {
        --x;
        continue;
      }
      int end = x;
      while (end >= 0 && FrameNumber(At(pixels, end)) >= 0) --end;
      frames.push_back(FrameNumber(At(pixels, (x + end + 1) / 2)));
      x = end;
    }
    return frames;
  }

  Plugin plugin{PluginPath("QZArrayVoxels")};
  std::unique_ptr<InputTexture> input;
  std::unique_ptr<RenderTarget> target;
  std::unique_ptr<Instance> effect;
};

TEST_F(VoxelArray, InformationRecordAndParameterTable) {
  ExpectPackInformation(plugin, "QZVO", "QZArrayOfVoxels");
  const FFUInt32 S = FF_TYPE_STANDARD, B = FF_TYPE_BOOLEAN;
  ExpectParameterTable(plugin, {
      {"Point Size", S, 0.25f},   {"Size", S, 0.5f},          {"Length", S, 0.5f},
      {"Count by X", S, 0.1f},    {"Count by Y", S, 0.1f},    {"Count by Z", S, 0.1f},
      {"Position by X", S, 0.5f}, {"Position by Y", S, 0.5f}, {"Position by Z", S, 0.5f},
      {"Rotate by X", S, 0.5f},   {"Rotate by Y", S, 0.5f},   {"Rotate by Z", S, 0.5f},
      {"Fov", S, 0.5f},           {"Point form", S, 0.0f},    {"Blend type", S, 0.5f},
      {"Light", S, 1.0f},         {"Fade", S, 0.0f},          {"Freeze", B, 0.0f},
      {"Randomize", S, 0.0f},     {"Random sample", S, 0.0f}, {"Smooth edges", B, 0.0f},
  });
}

TEST_F(VoxelArray, ParametersReadBackAndDisplay) {
  // The defaults give 50, 50 and 13, not 51 and 14: 0.1·499 + 1 = 50.9.
  EXPECT_EQ(effect->Get("Count by X"), static_cast<float>(49.0 / 499));
  EXPECT_EQ(effect->Display(plugin.ParameterIndex("Count by X")), "50");
  EXPECT_EQ(effect->Display(plugin.ParameterIndex("Count by Y")), "50");
  EXPECT_EQ(effect->Display(plugin.ParameterIndex("Count by Z")), "13");
  EXPECT_EQ(effect->Display(plugin.ParameterIndex("Point Size")), std::nullopt);

  struct Row {
    const char* name;
    float value;
    float readBack;
    std::optional<std::string> display;
  };
  const Row rows[] = {
      {"Count by Z", 1.0f, 1.0f, "128"},
      {"Count by Z", 0.0f, 0.0f, "1"},
      {"Count by X", 1.0f, 1.0f, "500"},
      {"Count by Y", 0.0f, 0.0f, "1"},
      {"Count by X", 1.5f, 1.0f, "500"},  // outside 0..1: held to the 500 the buffer is made for
      {"Random sample", 1.0f, 1.0f, std::nullopt},
      {"Random sample", 0.5f, static_cast<float>(16383 / 32767.0), std::nullopt},
      {"Smooth edges", 1.0f, 1.0f, std::nullopt},
      {"Smooth edges", 0.0f, 0.0f, std::nullopt},
      {"Point Size", 1.5f, 1.5f, std::nullopt},  // plain floats are stored as received
      {"Blend type", 1.0f / 3, 1.0f / 3, std::nullopt},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.name << " " << r.value);
    const FFUInt32 index = plugin.ParameterIndex(r.name);
    ASSERT_EQ(effect->Set(index, r.value), FF_SUCCESS);
    EXPECT_EQ(effect->Get(index), r.readBack);
    EXPECT_EQ(effect->Display(index), r.display);
  }
  const FFUInt32 freeze = plugin.ParameterIndex("Freeze");
  ASSERT_EQ(effect->SetBits(freeze, 0x80000000u), FF_SUCCESS);  // negative zero is on
  EXPECT_EQ(effect->GetBits(freeze), 0x80000000u);
  EXPECT_EQ(effect->Set(21, 0.5f), FF_FAIL);
  EXPECT_EQ(effect->GetBits(21), FF_FAIL);
  EXPECT_EQ(plugin.Call(FF_SETPARAMETER, 0u, effect->Id()).UIntValue, FF_FAIL);  // no parameter record
}

TEST_F(VoxelArray, FrozenLayerShowsTheFrameCapturedThatManyFramesAgo) {
  LayersSideBySide(4);
  Set("Freeze", 1.0f);
  // A slot not yet drawn shows the current frame: after two frames the layers
  // behind the second show frame 2 again.
  Frame(FrameColour(1));
  EXPECT_EQ(LayerFrames(Frame(FrameColour(2))), (std::vector<int>{2, 1, 2, 2}));
  std::vector<Rgba> pixels;
  for (int k = 3; k <= 10; ++k) pixels = Frame(FrameColour(k));
  EXPECT_EQ(LayerFrames(pixels), (std::vector<int>{10, 9, 8, 7}));
  // Round the 128 slots and past the wrap: layer 0 is always the newest frame.
  for (int k = 11; k <= 130; ++k) pixels = Frame(FrameColour(k));
  EXPECT_EQ(LayerFrames(pixels), (std::vector<int>{130, 129, 128, 127}));
  for (int k = 131; k <= 132; ++k) pixels = Frame(FrameColour(k));
  EXPECT_EQ(LayerFrames(pixels), (std::vector<int>{132, 131, 130, 129}));

  // Unfrozen, every layer shows the frame just captured, into slot 0.
  Set("Freeze", 0.0f);
  EXPECT_EQ(LayerFrames(Frame(FrameColour(133))), (std::vector<int>{133, 133, 133, 133}));
  EXPECT_EQ(LayerFrames(Frame(FrameColour(134))), (std::vector<int>{134, 134, 134, 134}));
  // Frozen again from slot 0: slot 127 still holds frame 127's capture of the last round.
  Set("Freeze", 1.0f);
  EXPECT_EQ(LayerFrames(Frame(FrameColour(135))), (std::vector<int>{135, 128, 127, 126}));
}

TEST_F(VoxelArray, NoInputFailsAndDoesNotAdvance) {
  LayersSideBySide(2);
  Set("Freeze", 1.0f);
  Frame(FrameColour(1));
  target->Clear({10, 20, 30, 255});
  EXPECT_EQ(effect->Process({}, target->Framebuffer()), FF_FAIL);
  for (Rgba p : target->Read()) ASSERT_EQ(p.r, 10);
  // Had the failed frame advanced, the back layer would show transparent black.
  EXPECT_EQ(LayerFrames(Frame(FrameColour(2))), (std::vector<int>{2, 1}));
}

TEST_F(VoxelArray, BlendTypes) {
  // Two layers on the same spot, the front one (drawn first) showing B, the back one A.
  const Rgba A{200, 60, 100, 255}, B{60, 180, 140, 255};
  SetCount("X", 1);
  SetCount("Y", 1);
  SetCount("Z", 2);
  Set("Point Size", 0.5f);
  Set("Freeze", 1.0f);
  enum Kind { kAdd, kMax, kSubtract };
  struct Row {
    float blend;
    Kind kind;
  };
  const Row rows[] = {{0.0f, kAdd}, {1.0f / 3, kAdd}, {0.5f, kMax}, {2.0f / 3, kMax}, {0.7f, kSubtract},
                      {1.0f, kSubtract}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "blend " << r.blend);
    Set("Blend type", r.blend);
    Frame(A);
    const Rgba p = At(Frame(B), kWidth / 2);
    const int a[3] = {Quantised(A.r), Quantised(A.g), Quantised(A.b)};
    const int b[3] = {Quantised(B.r), Quantised(B.g), Quantised(B.b)};
    const int got[3] = {p.r, p.g, p.b};
    for (int c = 0; c < 3; ++c) {
      // Subtract: B over black, then A − B, held at 0.
      const int expected = r.kind == kAdd ? std::min(255, a[c] + b[c])
                           : r.kind == kMax ? std::max(a[c], b[c])
                                            : std::max(0, a[c] - b[c]);
      EXPECT_NEAR(got[c], expected, 2) << "channel " << c;
    }
  }
}

TEST_F(VoxelArray, PointFormsSquareOrRound) {
  // One 16-pixel point in the middle: a square one covers its corners, a round one not.
  SetCount("X", 1);
  SetCount("Y", 1);
  SetCount("Z", 1);
  Set("Point Size", 0.5f);
  const Rgba white{252, 252, 252, 255};
  for (float smooth : {0.0f, 1.0f}) {
    Set("Smooth edges", smooth);
    for (float form : {0.0f, 0.5f, 1.0f}) {
      SCOPED_TRACE(testing::Message() << "form " << form << " smooth edges " << smooth);
      Set("Point form", form);
      const std::vector<Rgba> pixels = Frame(white);
      EXPECT_GT(At(pixels, kWidth / 2, kHeight / 2).r, 200);
      EXPECT_EQ(At(pixels, kWidth / 2 + 10, kHeight / 2).r, 0);
      const Rgba corner = At(pixels, kWidth / 2 + 7, kHeight / 2 + 7);
      // Mesa rasterises points in a multisampled target square, smoothing or not.
      if (form > 0.5f && smooth != 0.0f) continue;
      if (form > 0.5f)
        EXPECT_LT(corner.r, 60);
      else
        EXPECT_GT(corner.r, 200);
    }
  }
}

TEST_F(VoxelArray, LightScalesTheColour) {
  SetCount("X", 1);
  SetCount("Y", 1);
  SetCount("Z", 1);
  Set("Point Size", 0.5f);
  Set("Light", 0.5f);  // factor 0.25
  EXPECT_NEAR(At(Frame({200, 200, 200, 255}), kWidth / 2).r, Quantised(200) / 4.0, 2);
}

TEST_F(VoxelArray, DefaultsDrawTheLatticeCentreAt127AndLeaveTheDefaults) {
  for (float smooth : {0.0f, 1.0f}) {
    SCOPED_TRACE(smooth);
    Set("Smooth edges", smooth);
    Set("Point form", smooth);
    ResetDrawSpy();
    Frame({252, 252, 252, 255});
    const DrawMatrices& draw = LastDraw();
    EXPECT_EQ(draw.draws, 13);  // one draw per layer
    EXPECT_NEAR(draw.projection[0], 6.35 / 5, 1e-5);
    EXPECT_EQ(draw.modelview[14], -127.0f);
    EXPECT_FLOAT_EQ(draw.modelview[0], 120.0f * 49 / 50);  // "Size" 0.5 over 50 columns
    const int viewport[4] = {0, 0, kWidth, kHeight};
    ExpectDefaultGlState(target->Framebuffer(), viewport);
  }
}

TEST_F(VoxelArray, NoiseFollowsTheSeed) {
  // Full noise throws the 50 × 50 points about; the pattern is the seed's.
  SetCount("Z", 1);
  Set("Randomize", 1.0f);
  Set("Point Size", 0.1f);
  const Rgba white{252, 252, 252, 255};
  auto litPixels = [&] {
    std::vector<int> lit;
    const std::vector<Rgba> pixels = Frame(white);
    for (size_t i = 0; i < pixels.size(); ++i)
      if (pixels[i].r) lit.push_back(static_cast<int>(i));
    return lit;
  };
  const std::vector<int> seed0 = litPixels();
  ASSERT_FALSE(seed0.empty());
  Set("Random sample", 0.5f);
  const std::vector<int> seed16383 = litPixels();
  EXPECT_NE(seed16383, seed0);
  Set("Random sample", 0.50001f);  // truncates to the same seed
  EXPECT_EQ(litPixels(), seed16383);
  Set("Random sample", 0.0f);
  EXPECT_EQ(litPixels(), seed0);
  Set("Randomize", 0.0f);
  EXPECT_NE(litPixels(), seed0);
}

TEST_F(VoxelArray, TwoInstancesKeepTheirOwnHistories) {
  LayersSideBySide(2);
  Set("Freeze", 1.0f);
  Instance other(plugin, kWidth, kHeight);
  ASSERT_EQ(other.Set("Count by X", 0.0f), FF_SUCCESS);
  ASSERT_EQ(other.Set("Count by Y", 0.0f), FF_SUCCESS);
  ASSERT_EQ(other.Set("Count by Z", 1.5f / 127), FF_SUCCESS);
  ASSERT_EQ(other.Set("Rotate by Y", 0.75f), FF_SUCCESS);
  ASSERT_EQ(other.Set("Point Size", 0.3f), FF_SUCCESS);
  Frame(FrameColour(1));
  input->Fill(FrameColour(50));
  target->Clear();
  ASSERT_EQ(other.Process({input->Struct()}, target->Framebuffer()), FF_SUCCESS);  // unfrozen: slot 0
  EXPECT_EQ(LayerFrames(Frame(FrameColour(2))), (std::vector<int>{2, 1}));
}

}  // namespace
