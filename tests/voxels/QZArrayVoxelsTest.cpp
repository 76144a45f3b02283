// QZArrayVoxels driven through plugMain on the Mesa context, as a host drives it.
#include <GL/glew.h>
#include <dlfcn.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DrawSpy.h"
#include "GlTest.h"
#include "QZArrayVoxels.h"
#include "core/Plugin.h"

// What a frame does that no pixel shows. The state each layer is drawn with is
// read when the effect sets the layer's point size (its shader bound, so the
// pass's own reset to size 1 is left out); the noise uploads and the lattice
// mappings are counted.
namespace {

struct LayerState {
  float pointSize;
  GLint equation, source, destination, hint, framebuffer, samples;
  GLboolean blend, pointSmooth;
};
std::vector<LayerState> layerStates;
int noiseUploads = 0, latticeMaps = 0;

GLint Integer(GLenum name) {
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}

// glMapBuffer reaches the plugin through GLEW's pointer, which each InitGL sets
// afresh, so the counter is put in after the instances are made.
PFNGLMAPBUFFERPROC realMapBuffer = nullptr;
void* GLAPIENTRY CountingMapBuffer(GLenum target, GLenum access) {
  ++latticeMaps;
  return realMapBuffer(target, access);
}
void CountLatticeMaps() {
  if (__glewMapBuffer != CountingMapBuffer) realMapBuffer = __glewMapBuffer;
  __glewMapBuffer = CountingMapBuffer;
}

}  // namespace

// Exported by name (the build hides symbols by default), so the plugin binds to them.
#define EXPORTED __attribute__((visibility("default")))

extern "C" {

EXPORTED void GLAPIENTRY glPointSize(GLfloat size) {
  static const auto next = reinterpret_cast<void (*)(GLfloat)>(dlsym(RTLD_NEXT, "glPointSize"));
  if (Integer(GL_CURRENT_PROGRAM) != 0)
    layerStates.push_back({size, Integer(GL_BLEND_EQUATION_RGB), Integer(GL_BLEND_SRC_RGB),
                           Integer(GL_BLEND_DST_RGB), Integer(GL_POINT_SMOOTH_HINT),
                           Integer(GL_DRAW_FRAMEBUFFER_BINDING), Integer(GL_SAMPLES), glIsEnabled(GL_BLEND),
                           glIsEnabled(GL_POINT_SMOOTH)});
  next(size);
}

EXPORTED void GLAPIENTRY glTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height,
                                GLenum format, GLenum type, const void* pixels) {
  static const auto next = reinterpret_cast<void (*)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum,
                                                     GLenum, const void*)>(dlsym(RTLD_NEXT, "glTexSubImage2D"));
  if (width == 256 && height == 256 && format == GL_RGB) ++noiseUploads;
  next(target, level, x, y, width, height, format, type, pixels);
}

}  // extern "C"

namespace {

constexpr int kWidth = 128, kHeight = 96;
constexpr int kMiddleRow = kHeight / 2;

// What an 8-bit channel reads after the history's 5 bits.
int Quantised(int v) { return static_cast<int>(std::lround((v >> 3) * 255.0 / 31.0)); }

class VoxelArray : public PluginFrames {
 public:
  VoxelArray() : PluginFrames("QZArrayVoxels", kWidth, kHeight) {}

 protected:
  void SetUp() override {
    PluginFrames::SetUp();
    CountLatticeMaps();
  }
  void TearDown() override {
    if (__glewMapBuffer == CountingMapBuffer) __glewMapBuffer = realMapBuffer;
    PluginFrames::TearDown();
  }

  // Counts at the middle of their step.
  void SetCount(const std::string& axis, int n) { Set("Count by " + axis, (n - 1 + 0.5f) / (axis == "Z" ? 127 : 499)); }

  // One frame of the effect, or of another instance, with the spies emptied first.
  std::vector<Rgba> Frame(Rgba colour, Instance* instance = nullptr) {
    input->Fill(colour);
    target->Clear();
    layerStates.clear();
    noiseUploads = latticeMaps = 0;
    EXPECT_EQ((instance ? instance : effect.get())->Process({input->Struct()}, target->Framebuffer()), FF_SUCCESS);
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

};

TEST_F(VoxelArray, ParameterTable) {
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

TEST_F(VoxelArray, ParametersReadBackDisplayAndMarkWhatTheNextFrameRewrites) {
  // The defaults give 50, 50 and 13, not 51 and 14: 0.1·499 + 1 = 50.9.
  EXPECT_EQ(effect->Display(plugin.ParameterIndex("Count by X")), "50");
  EXPECT_EQ(effect->Display(plugin.ParameterIndex("Count by Y")), "50");
  EXPECT_EQ(effect->Display(plugin.ParameterIndex("Count by Z")), "13");
  EXPECT_EQ(effect->Display(plugin.ParameterIndex("Point Size")), std::nullopt);
  Frame(FrameColour(1));
  EXPECT_EQ(latticeMaps, 1);  // the first frame writes the lattice; InitGL wrote the noise
  EXPECT_EQ(noiseUploads, 0);
  EXPECT_EQ(layerStates.size(), 13u);

  // Each row is set, read back, displayed, then a frame shows whether it
  // rewrote the lattice or the noise and how many layers it drew.
  struct Row {
    ParameterCase parameter;
    int latticeMaps, noiseUploads;
    size_t layers;
  };
  const Row rows[] = {
      {{"Count by X", 0.3f, static_cast<float>(149.0 / 499), "150"}, 1, 0, 13},
      {{"Count by X", 0.1f, static_cast<float>(49.0 / 499), "50"}, 1, 0, 13},
      {{"Count by X", 0.1f, static_cast<float>(49.0 / 499), "50"}, 0, 0, 13},      // the same call again
      {{"Count by X", 0.1001f, static_cast<float>(49.0 / 499), "50"}, 0, 0, 13},   // the same count
      {{"Count by Y", 0.0f, 0.0f, "1"}, 1, 0, 13},
      {{"Count by Z", 1.0f, 1.0f, "128"}, 0, 0, 128},  // layers, not the lattice
      {{"Count by Z", 0.0f, 0.0f, "1"}, 0, 0, 1},
      {{"Count by X", 1.5f, 1.0f, "500"}, 1, 0, 1},   // outside 0..1: held to the 500 the buffer is made for
      {{"Count by X", -2.0f, 0.0f, "1"}, 1, 0, 1},
      {{"Random sample", 1.0f, 1.0f, std::nullopt}, 0, 1, 1},  // seed 32767
      {{"Random sample", 0.5f, static_cast<float>(16383 / 32767.0), std::nullopt}, 0, 1, 1},
      {{"Random sample", 0.50001f, static_cast<float>(16383 / 32767.0), std::nullopt}, 0, 0, 1},  // 16383 again
      {{"Random sample", 1.7f, 1.0f, std::nullopt}, 0, 1, 1},
      {{"Smooth edges", 1.0f, 1.0f, std::nullopt}, 0, 0, 1},
      {{"Smooth edges", 0.0f, 0.0f, std::nullopt}, 0, 0, 1},
      {{"Point Size", 1.5f, 1.5f, std::nullopt}, 0, 0, 1},  // plain floats are stored as received
      {{"Blend type", 1.0f / 3, 1.0f / 3, std::nullopt}, 0, 0, 1},
  };
  for (const Row& r : rows) {
    ExpectSetReadBackAndDisplay(plugin, *effect, r.parameter);
    SCOPED_TRACE(testing::Message() << r.parameter.name << " " << r.parameter.value);
    Frame(FrameColour(1));
    EXPECT_EQ(latticeMaps, r.latticeMaps);
    EXPECT_EQ(noiseUploads, r.noiseUploads);
    EXPECT_EQ(layerStates.size(), r.layers);
  }
  EXPECT_EQ(effect->Set(QZArrayVoxels::kSmoothEdges + 1, 0.5f), FF_FAIL);
  EXPECT_EQ(effect->GetBits(QZArrayVoxels::kSmoothEdges + 1), FF_FAIL);
  EXPECT_EQ(plugin.Call(FF_SETPARAMETER, 0u, effect->Id()).UIntValue, FF_FAIL);  // no parameter record
}

TEST_F(VoxelArray, FreezeMovesTheWriteIndexOnlyOnAChangeOfItsBits) {
  LayersSideBySide(3);
  const FFUInt32 freeze = plugin.ParameterIndex("Freeze");
  constexpr FFUInt32 kOne = 0x3F800000u, kNegativeZero = 0x80000000u, kHalf = 0x3F000000u;
  // Each step sends its bits (or none), then draws frame k; the layers show
  // frames front first, a slot not yet drawn showing frame k itself.
  struct Step {
    std::optional<FFUInt32> bits;
    int k;
    std::vector<int> frames;
  };
  const Step steps[] = {
      {kOne, 1, {1, 1, 1}},
      {std::nullopt, 2, {2, 1, 2}},
      {kOne, 3, {3, 2, 1}},           // the same value twice: nothing
      {kNegativeZero, 4, {4, 3, 2}},  // negative zero is on, and on leaves the write index
      {kHalf, 5, {5, 4, 3}},
      {0u, 6, {6, 6, 6}},  // off: back to slot 0, every layer the frame just captured
      {0u, 7, {7, 7, 7}},
      // On again from slot 0, whose neighbours 127 and 126 were never written;
      // had off kept the write index, frame 8 would sit in slot 5 before frames 5 and 4.
      {kOne, 8, {8, 8, 8}},
      {std::nullopt, 9, {9, 8, 9}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.k);
    if (step.bits) {
      ASSERT_EQ(effect->SetBits(freeze, *step.bits), FF_SUCCESS);
      EXPECT_EQ(effect->GetBits(freeze), *step.bits);
    }
    EXPECT_EQ(LayerFrames(Frame(FrameColour(step.k))), step.frames);
  }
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
    GLint equation;
  };
  const Row rows[] = {{0.0f, kAdd, GL_FUNC_ADD},        {1.0f / 3, kAdd, GL_FUNC_ADD},
                      {0.5f, kMax, GL_MAX},             {2.0f / 3, kMax, GL_MAX},
                      {0.7f, kSubtract, GL_FUNC_SUBTRACT}, {1.0f, kSubtract, GL_FUNC_SUBTRACT},
                      // Beyond 0..1 as the rule gives, and the values a host should never send.
                      {-0.5f, kAdd, GL_FUNC_ADD},        {2.0f, kSubtract, GL_FUNC_SUBTRACT},
                      {INFINITY, kSubtract, GL_FUNC_SUBTRACT}, {-INFINITY, kAdd, GL_FUNC_ADD},
                      {NAN, kAdd, GL_FUNC_ADD}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "blend " << r.blend);
    Set("Blend type", r.blend);
    Frame(A);
    const Rgba p = At(Frame(B), kWidth / 2);
    ASSERT_EQ(layerStates.size(), 2u);
    for (const LayerState& layer : layerStates) {
      EXPECT_EQ(layer.equation, r.equation);
      EXPECT_TRUE(layer.blend);
      EXPECT_EQ(layer.source, GL_ONE);
      EXPECT_EQ(layer.destination, GL_ONE);
    }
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

TEST_F(VoxelArray, PointFormsAndWhereTheyAreDrawn) {
  // One 16-pixel point in the middle: a square one covers its corners, a round
  // one not. Only round points go through the four-sample target, which is
  // resolved into the host's framebuffer.
  SetCount("X", 1);
  SetCount("Y", 1);
  SetCount("Z", 1);
  Set("Point Size", 0.5f);
  enum Corner { kSquare, kRound, kEither };
  struct Row {
    float form, smoothEdges;
    Corner corner;
    bool multisampled, pointSmooth;
  };
  const Row rows[] = {
      {0.0f, 0.0f, kSquare, false, false}, {0.5f, 0.0f, kSquare, false, false},
      {1.0f, 0.0f, kRound, false, true},   {0.0f, 1.0f, kSquare, false, false},
      {0.5f, 1.0f, kSquare, false, false},  // exactly 0.5: square, smooth edges ignored
      // Mesa rasterises points in a multisampled target square, smoothing or not.
      {0.51f, 1.0f, kEither, true, true},  {1.0f, 1.0f, kEither, true, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "form " << r.form << " smooth edges " << r.smoothEdges);
    Set("Smooth edges", r.smoothEdges);
    Set("Point form", r.form);
    const std::vector<Rgba> pixels = Frame({252, 252, 252, 255});
    ASSERT_EQ(layerStates.size(), 1u);
    EXPECT_EQ(layerStates[0].framebuffer != static_cast<GLint>(target->Framebuffer()), r.multisampled);
    EXPECT_EQ(layerStates[0].samples, r.multisampled ? 4 : 0);
    EXPECT_EQ(layerStates[0].pointSmooth, r.pointSmooth);
    EXPECT_EQ(layerStates[0].hint, GL_NICEST);
    EXPECT_GT(At(pixels, kWidth / 2, kHeight / 2).r, 200);
    EXPECT_EQ(At(pixels, kWidth / 2 + 10, kHeight / 2).r, 0);
    const Rgba corner = At(pixels, kWidth / 2 + 7, kHeight / 2 + 7);
    if (r.corner == kSquare) {
      EXPECT_GT(corner.r, 200);
    } else if (r.corner == kRound) {
      EXPECT_LT(corner.r, 60);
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
    ASSERT_EQ(layerStates.size(), 13u);
    EXPECT_EQ(layerStates[12].pointSize, 4.0f);  // 64·0.25²
    EXPECT_EQ(layerStates[12].hint, GL_NICEST);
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

TEST_F(VoxelArray, TwoInstancesKeepTheirOwnHistoriesLatticesAndNoise) {
  LayersSideBySide(2);
  Set("Freeze", 1.0f);
  Instance other(plugin, kWidth, kHeight);
  ASSERT_EQ(other.Set("Count by X", 0.0f), FF_SUCCESS);
  ASSERT_EQ(other.Set("Count by Y", 0.0f), FF_SUCCESS);
  ASSERT_EQ(other.Set("Count by Z", 1.5f / 127), FF_SUCCESS);
  ASSERT_EQ(other.Set("Rotate by Y", 0.75f), FF_SUCCESS);
  ASSERT_EQ(other.Set("Point Size", 0.3f), FF_SUCCESS);
  Frame(FrameColour(1));
  Frame(FrameColour(50), &other);  // unfrozen: its slot 0
  EXPECT_EQ(LayerFrames(Frame(FrameColour(2))), (std::vector<int>{2, 1}));

  // Different grids thrown about by different noise: each instance draws the
  // same picture before and after the other one rewrote its own.
  const Rgba white{252, 252, 252, 255};
  auto shape = [&](Instance& instance, float countX, float countY, float seed) {
    for (auto [name, value] : {std::pair<const char*, float>{"Count by X", countX}, {"Count by Y", countY},
                               {"Count by Z", 0.0f}, {"Rotate by Y", 0.5f}, {"Point Size", 0.1f},
                               {"Freeze", 0.0f}, {"Randomize", 0.8f}, {"Random sample", seed}})
      ASSERT_EQ(instance.Set(name, value), FF_SUCCESS) << name;
  };
  shape(*effect, 0.02f, 0.015f, 0.3f);
  shape(other, 0.03f, 0.01f, 0.8f);
  auto lit = [](const std::vector<Rgba>& pixels) {
    std::vector<int> indices;
    for (size_t i = 0; i < pixels.size(); ++i)
      if (pixels[i].r) indices.push_back(static_cast<int>(i));
    return indices;
  };
  const std::vector<int> mine = lit(Frame(white)), theirs = lit(Frame(white, &other));
  ASSERT_FALSE(mine.empty());
  ASSERT_FALSE(theirs.empty());
  EXPECT_NE(mine, theirs);
  EXPECT_EQ(lit(Frame(white)), mine);
  EXPECT_EQ(lit(Frame(white, &other)), theirs);
}

}  // namespace
