// QZMultiSphere driven through plugMain on the Mesa context, as a host drives it.
//
// The view is square, so with the defaults ("Fov" 1: near plane 25.1, centre
// 502 away, frustum ±5) a length L at the centre's depth spans L·0.64 pixels
// from the middle of the 128-pixel target: the default radius 87.5 about 56.
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DrawSpy.h"
#include "GlTest.h"
#include "core/Plugin.h"

namespace {

constexpr int kSide = 128, kMiddle = kSide / 2;

class MultiSphere : public PluginFrames {
 public:
  MultiSphere() : PluginFrames("QZMultiSphere", kSide, kSide) {}

 protected:
  // Counts and modes at the middle of their step.
  void SetShells(int n) { Set("Count by R", (n - 1 + 0.5f) / 127); }
  void SetRingsPerHemisphere(int n) { Set("Count by Y", (n - 1 + 0.5f) / 99); }
  void SetVerticesPerRing(int n) { Set("Count by X", (n - 2 + 0.5f) / 399); }
  void SetMode(int mode) { Set("Draw mode", (mode + 0.5f) / 7); }

  std::vector<Rgba> Frame(FFGLTextureStruct* texture) {
    target->Clear();
    EXPECT_EQ(effect->Process({texture}, target->Framebuffer()), FF_SUCCESS);
    return target->Read();
  }
  using PluginFrames::Frame;
  static Rgba At(const std::vector<Rgba>& pixels, int x, int y = kMiddle) { return pixels[y * kSide + x]; }
  static bool Lit(Rgba p) { return std::max({p.r, p.g, p.b}) > 60; }
  static bool Dark(Rgba p) { return std::max({p.r, p.g, p.b}) < 10; }
  // Whether any of the four pixels about x on row y is lit (lines are thin).
  static bool LitNear(const std::vector<Rgba>& pixels, int x, int y) {
    for (int dx = -2; dx <= 1; ++dx)
      if (Lit(At(pixels, x + dx, y))) return true;
    return false;
  }
  static int LitOnRow(const std::vector<Rgba>& pixels, int y) {
    int n = 0;
    for (int x = 0; x < kSide; ++x) n += Lit(At(pixels, x, y));
    return n;
  }
  static void ExpectColour(Rgba actual, Rgba expected, const std::string& what) {
    EXPECT_NEAR(actual.r, expected.r, 1) << what;
    EXPECT_NEAR(actual.g, expected.g, 1) << what;
    EXPECT_NEAR(actual.b, expected.b, 1) << what;
  }

};

TEST_F(MultiSphere, ParameterTable) {
  const FFUInt32 S = FF_TYPE_STANDARD, B = FF_TYPE_BOOLEAN;
  ExpectParameterTable(plugin, {
      {"Width", S, 0.3f},         {"Size", S, 0.35f},        {"Count by X", S, 0.25f},
      {"Count by Y", S, 0.25f},   {"Count by R", S, 0.0f},   {"Position by X", S, 0.5f},
      {"Position by Y", S, 0.5f}, {"Position by Z", S, 0.5f}, {"Rotate by X", S, 0.5f},
      {"Rotate by Y", S, 0.5f},   {"Rotate by Z", S, 0.5f},  {"Fov", S, 1.0f},
      {"Draw back", B, 0.0f},     {"Draw mode", S, 0.0f},    {"Blend type", S, 0.5f},
      {"Light", S, 1.0f},         {"Extrusion", S, 0.5f},    {"Noise", S, 0.0f},
      {"Random sample", S, 0.0f}, {"Smooth edges", B, 0.0f},
  });
}

TEST_F(MultiSphere, ParametersReadBackAndDisplay) {
  // The defaults: 100 vertices per ring, 25 rings per hemisphere (100 steps
  // around a circle through the poles), one shell.
  EXPECT_EQ(effect->Get("Count by X"), 99.0f / 399);
  EXPECT_EQ(effect->Display(plugin.ParameterIndex("Count by X")), "100");
  EXPECT_EQ(effect->Get("Count by Y"), 24.0f / 99);
  EXPECT_EQ(effect->Display(plugin.ParameterIndex("Count by Y")), "100");
  EXPECT_EQ(effect->Get("Count by R"), 0.0f);
  EXPECT_EQ(effect->Display(plugin.ParameterIndex("Count by R")), "1");

  struct Row {
    const char* name;
    float value;
    float readBack;
    std::optional<std::string> display;
  };
  const Row rows[] = {
      {"Count by X", 0.0f, 1.0f / 399, "2"},
      {"Count by X", 1.0f, 1.0f, "400"},
      {"Count by X", 99.0f / 399, 99.0f / 399, "100"},  // 101 is made even
      {"Count by X", 5.0f, 1.0f, "400"},                // outside 0..1: clamped to the buffers' size
      {"Count by Y", 0.0f, 0.0f, "4"},                  // the equator alone
      {"Count by Y", 1.0f, 1.0f, "400"},
      {"Count by R", 3.5f / 127, 3.0f / 127, "4"},
      {"Count by R", 1.0f, 1.0f, "128"},
      {"Draw mode", 1.0f, 6.0f / 7, std::nullopt},
      {"Draw mode", 0.45f, 3.0f / 7, std::nullopt},
      {"Random sample", 0.5f, static_cast<float>(16383 / 32767.0), std::nullopt},
      {"Draw back", 1.0f, 1.0f, std::nullopt},
      {"Draw back", 0.0f, 0.0f, std::nullopt},
      {"Smooth edges", 1.0f, 1.0f, std::nullopt},
      {"Width", 1.5f, 1.5f, std::nullopt},  // floats are stored as received
      {"Blend type", 0.7f, 0.7f, std::nullopt},
  };
  for (const Row& row : rows) {
    Set(row.name, row.value);
    EXPECT_EQ(effect->Get(row.name), row.readBack) << row.name << " " << row.value;
    EXPECT_EQ(effect->Display(plugin.ParameterIndex(row.name)), row.display) << row.name << " " << row.value;
  }
}

// Filled quads, one pass over every pixel of a shell's front half, so the
// blending shows in the middle of the picture.
TEST_F(MultiSphere, LightDrawBackAndBlendTypesInTheMiddle) {
  struct Case {
    const char* what;
    float light, drawBack, blendType;
    int shells;
    Rgba expected;
  };
  const Rgba c{80, 40, 20, 255};
  const Case cases[] = {
      {"one shell, its near half only", 1.0f, 0, 0.5f, 1, c},
      {"the far half too with Draw back", 1.0f, 1, 0.0f, 1, {160, 80, 40, 255}},
      {"Light 0.5 gives a quarter", 0.5f, 0, 0.5f, 1, {20, 10, 5, 255}},
      {"Light -1 gives black", -1.0f, 0, 0.5f, 1, {0, 0, 0, 255}},  // light·|light| = −1, clamped
      {"two shells add at 0.33", 1.0f, 0, 0.33f, 2, {160, 80, 40, 255}},
      {"two shells keep the maximum above 1/3", 1.0f, 0, 0.34f, 2, c},
      {"two shells depth-tested at 1.0", 1.0f, 0, 1.0f, 2, c},
  };
  for (const Case& k : cases) {
    SetMode(5);
    Set("Light", k.light);
    Set("Draw back", k.drawBack);
    Set("Blend type", k.blendType);
    SetShells(k.shells);
    ExpectColour(At(Frame(c), kMiddle), k.expected, k.what);
  }
}

// "Count by R" 4 draws shells at factors 1, 0.75, 0.5 and 0.25 of the radius
// (about 56, 42, 28 and 14 pixels): additive, each band shows how many overlap.
TEST_F(MultiSphere, ShellsShrinkInEqualSteps) {
  SetMode(5);
  Set("Blend type", 0.0f);
  SetShells(4);
  const std::vector<Rgba> pixels = Frame(Rgba{30, 20, 10, 255});
  const struct {
    int offset, layers;
  } bands[] = {{60, 0}, {49, 1}, {35, 2}, {21, 3}, {5, 4}};
  for (const auto& band : bands)
    for (int x : {kMiddle + band.offset, kMiddle - 1 - band.offset})
      ExpectColour(At(pixels, x), {static_cast<uint8_t>(30 * band.layers), static_cast<uint8_t>(20 * band.layers),
                                   static_cast<uint8_t>(10 * band.layers), 255},
                   "column " + std::to_string(x));
}

// White pushes a vertex out by "Extrusion": at "Size" 0.1 (radius 25, about 16
// pixels) 1.0 doubles the radius and 0.0 pulls every vertex into the centre.
TEST_F(MultiSphere, ExtrusionScalesTheRadiusByBrightness) {
  SetMode(5);
  Set("Size", 0.1f);
  const struct {
    float extrusion;
    int litWidth;
  } cases[] = {{0.5f, 32}, {1.0f, 64}, {0.0f, 0}};
  for (const auto& k : cases) {
    Set("Extrusion", k.extrusion);
    EXPECT_NEAR(LitOnRow(Frame(Rgba{255, 255, 255, 255}), kMiddle), k.litWidth, 3) << k.extrusion;
  }
}

// Five rings of eight vertices seen from the front: the rings are level lines
// (the equator through the middle, the next at 30° about 33 pixels away), the
// great circles upright ones (one through the middle column, the next 45°
// round about 45 pixels away).
TEST_F(MultiSphere, RingsAreLevelLinesAndGreatCirclesUpright) {
  Set("Width", 0.15f);  // 1.44-pixel lines
  SetRingsPerHemisphere(3);
  SetVerticesPerRing(8);
  const int between = 17;   // rows from the middle at latitude 15°, between two rings
  const int offEquator = 25;  // columns from the middle at 22.5° round, between two great circles
  const Rgba white{255, 255, 255, 255};

  SetMode(2);
  std::vector<Rgba> rings = Frame(white);
  EXPECT_TRUE(LitNear(rings, kMiddle + offEquator, kMiddle)) << "the equator";
  EXPECT_TRUE(LitNear(rings, kMiddle - offEquator, kMiddle)) << "the equator";
  for (int y : {kMiddle + between, kMiddle - between})
    for (int dx = -2; dx <= 1; ++dx) EXPECT_TRUE(Dark(At(rings, kMiddle + dx, y))) << "between rings, row " << y;

  SetMode(3);
  std::vector<Rgba> circles = Frame(white);
  for (int y : {kMiddle + between, kMiddle - between}) EXPECT_TRUE(LitNear(circles, kMiddle, y)) << "row " << y;
  for (int x : {kMiddle + offEquator, kMiddle - 1 - offEquator})
    EXPECT_TRUE(Dark(At(circles, x, kMiddle))) << "between great circles, column " << x;
}

// The seed drives the noise texture and the random index list; a list that
// does not use it is kept, and going back to a seed gives its picture again.
TEST_F(MultiSphere, RandomSampleRegeneratesWhatUsesIt) {
  const struct {
    const char* what;
    float mode, noise;
    bool followsSeed;
  } cases[] = {
      {"points shaken by noise", 0.0f, 1.0f, true},
      {"lines in random order", 1.0f, 0.0f, true},
      {"rings without noise", 0.3f, 0.0f, false},
  };
  const Rgba grey{128, 128, 128, 255};
  for (const auto& k : cases) {
    Set("Draw mode", k.mode);
    Set("Noise", k.noise);
    Set("Random sample", 0.0f);
    const std::vector<Rgba> first = Frame(grey);
    Set("Random sample", 0.5f);
    const std::vector<Rgba> other = Frame(grey);
    Set("Random sample", 0.0f);
    const std::vector<Rgba> back = Frame(grey);
    EXPECT_EQ(LitOnRow(first, kMiddle) + LitOnRow(first, kMiddle / 2) > 0, true) << k.what;
    EXPECT_EQ(memcmp(first.data(), other.data(), first.size() * sizeof(Rgba)) != 0, k.followsSeed) << k.what;
    EXPECT_EQ(memcmp(first.data(), back.data(), first.size() * sizeof(Rgba)), 0) << k.what;
  }
}

// The texture coordinates follow the used part of the input: after a frame of a
// full texture, a frame of one whose picture fills 40 of its 64 columns must
// never sample the red beyond them.
TEST_F(MultiSphere, InputSizeChangeRebuildsTheTextureCoordinates) {
  Set("Draw back", 1.0f);  // every longitude in view
  SetMode(5);
  InputTexture full(64, 64), part(40, 64);
  full.Fill({0, 100, 0, 255});
  const std::vector<Rgba> red(64 * 64, Rgba{200, 0, 0, 255});
  glBindTexture(GL_TEXTURE_2D, part.Struct()->Handle);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, red.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  part.Fill({0, 100, 0, 255});

  for (FFGLTextureStruct* texture : {full.Struct(), part.Struct()}) {
    const std::vector<Rgba> pixels = Frame(texture);
    EXPECT_TRUE(Lit(At(pixels, kMiddle)));
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](Rgba p) { return p.r == 0; }))
        << "input " << texture->Width << " of " << texture->HardwareWidth;
  }
}

// The defaults: near plane 25.1, the centre 502 away and the far plane through
// it. The equator point facing the viewer lies in the middle and shows the
// frame just given; the placement goes to the shader, the modelview stays identity.
TEST_F(MultiSphere, DefaultsShowTheCurrentInputThroughTheCentre) {
  const double n = 25.1000000014901161, f = 502.0;
  const float frustum[16] = {static_cast<float>(2 * n / 10), 0, 0, 0, 0, static_cast<float>(2 * n / 10), 0, 0,
                             0, 0, static_cast<float>(-(f + n) / (f - n)), -1,
                             0, 0, static_cast<float>(-2 * f * n / (f - n)), 0};
  for (int k = 0; k < 3; ++k) {
    ResetDrawSpy();
    EXPECT_EQ(FrameNumber(At(Frame(FrameColour(k)), kMiddle)), k);
    for (int i = 0; i < 16; ++i) {
      EXPECT_FLOAT_EQ(LastDraw().projection[i], frustum[i]) << "projection " << i;
      EXPECT_EQ(LastDraw().modelview[i], i % 5 == 0 ? 1.0f : 0.0f) << "modelview " << i;
    }
  }
}

// Without "Draw back" the far plane is the centre's distance; with the centre
// level with or behind the viewer that frustum is invalid, so the shells are
// drawn with the identity projection and no GL error: a sphere 250 behind lies
// outside the view, one of radius 0.5 round the viewer (centre 0.336 behind)
// fills the middle half, its two halves adding up.
TEST_F(MultiSphere, CentreLevelWithOrBehindTheViewerDrawsWithTheIdentity) {
  SetMode(5);
  Set("Blend type", 0.0f);
  const struct {
    float positionZ, size;
    int litWidth;
    Rgba middle;
  } cases[] = {{1.0f, 0.35f, 0, {0, 0, 0, 0}}, {0.834f, 0.002f, 64, {160, 80, 40, 255}}};
  for (const auto& k : cases) {
    Set("Position by Z", k.positionZ);
    Set("Size", k.size);
    while (glGetError() != GL_NO_ERROR) {
    }
    ResetDrawSpy();
    const std::vector<Rgba> pixels = Frame(Rgba{80, 40, 20, 255});
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << k.positionZ;
    EXPECT_GT(LastDraw().draws, 0) << k.positionZ;
    for (int i = 0; i < 16; ++i)
      EXPECT_EQ(LastDraw().projection[i], i % 5 == 0 ? 1.0f : 0.0f) << k.positionZ << " projection " << i;
    EXPECT_NEAR(LitOnRow(pixels, kMiddle), k.litWidth, 2) << k.positionZ;
    ExpectColour(At(pixels, kMiddle), k.middle, "middle at " + std::to_string(k.positionZ));
  }
}

// "Blend type" 1.0 tests depth and keeps the points of mode 1 square: the one
// equator point facing the viewer (a ring of two) covers a whole 16 by 16
// square and writes its depth. Additive points are round and write no depth.
TEST_F(MultiSphere, BlendTypeOneDrawsDepthTestedSquarePoints) {
  SetVerticesPerRing(2);
  SetRingsPerHemisphere(1);
  Set("Width", 0.5f);  // 16-pixel points
  SetMode(1);
  const struct {
    float blendType;
    bool square, depthWritten;
  } cases[] = {{1.0f, true, true}, {0.0f, false, false}};
  for (const auto& k : cases) {
    Set("Blend type", k.blendType);
    const std::vector<Rgba> pixels = Frame(Rgba{200, 200, 200, 255});
    const int lit = static_cast<int>(std::count_if(pixels.begin(), pixels.end(), Lit));
    if (k.square)
      EXPECT_EQ(lit, 256);
    else
      EXPECT_LT(lit, 230) << "a disc of 16 pixels across covers about 201";
    float depth = 0;
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, target->Framebuffer());
    glReadPixels(kMiddle, kMiddle, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_EQ(depth < 1.0f, k.depthWritten) << k.blendType;
  }
}

// "Smooth edges" draws into the multisampled target and resolves it into the
// host's framebuffer: the same filled sphere, its rim now of partly covered pixels.
TEST_F(MultiSphere, SmoothEdgesResolveIntoTheHostFramebuffer) {
  SetMode(5);
  const Rgba c{200, 100, 50, 255};
  for (float smooth : {0.0f, 1.0f}) {
    Set("Smooth edges", smooth);
    const std::vector<Rgba> pixels = Frame(c);
    ExpectColour(At(pixels, kMiddle), c, "middle");
    const auto partial = std::count_if(pixels.begin(), pixels.end(), [](Rgba p) { return p.r > 5 && p.r < 195; });
    if (smooth > 0)
      EXPECT_GT(partial, 50);
    else
      EXPECT_EQ(partial, 0);
  }
}

// The draw mode chooses the point form: with "Smooth edges" the square points
// of mode 0 and of mode 1 at "Blend type" 1.0 come out exactly as without, the
// round ones of mode 1 do not.
TEST_F(MultiSphere, SmoothEdgesKeepSquarePointsSquare) {
  SetVerticesPerRing(20);
  SetRingsPerHemisphere(5);
  Set("Width", 0.4f);  // 10-pixel points
  const struct {
    int mode;
    float blendType;
    bool same;
  } cases[] = {{0, 0.5f, true}, {1, 1.0f, true}, {1, 0.5f, false}};
  for (const auto& k : cases) {
    SetMode(k.mode);
    Set("Blend type", k.blendType);
    Set("Smooth edges", 0.0f);
    const std::vector<Rgba> plain = Frame(Rgba{200, 200, 200, 255});
    Set("Smooth edges", 1.0f);
    const std::vector<Rgba> smooth = Frame(Rgba{200, 200, 200, 255});
    EXPECT_EQ(memcmp(plain.data(), smooth.data(), plain.size() * sizeof(Rgba)) == 0, k.same) << "mode " << k.mode;
  }
}

}  // namespace
