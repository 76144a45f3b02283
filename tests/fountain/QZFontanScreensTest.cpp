// QZFontanScreens driven through plugMain on the Mesa context, as a host drives it.
#include <EGL/egl.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "DrawSpy.h"
#include "GlTest.h"
#include "QZFontanScreens.h"
#include "core/Plugin.h"

namespace {

constexpr int kWidth = 128, kHeight = 96;

// What an 8-bit channel reads after the history's 5 bits.
int Quantised(int v) { return static_cast<int>(std::lround((v >> 3) * 255.0 / 31.0)); }

// The frame a pixel shows as it came through the history, or -1.
int ExactFrame(Rgba p) {
  const int k = FrameNumber(p);
  const Rgba c = FrameColour(k);
  return p.r == Quantised(c.r) && p.g == Quantised(c.g) && p.b == Quantised(c.b) ? k : -1;
}

class Fountain : public PluginFrames {
 public:
  Fountain() : PluginFrames("QZFontanScreens", kWidth, kHeight) {}

 protected:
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

};

bool SamePixels(const std::vector<Rgba>& a, const std::vector<Rgba>& b) {
  return a.size() == b.size() && memcmp(a.data(), b.data(), a.size() * sizeof(Rgba)) == 0;
}

// The fountain's history: the one 3D texture of the instance and its size.
struct HistoryShape {
  GLuint texture = 0;
  int width = 0, height = 0, depth = 0;
  bool operator==(const HistoryShape& o) const {
    return width == o.width && height == o.height && depth == o.depth;
  }
};

HistoryShape FindHistory() {
  HistoryShape found;
  for (GLuint name = 1; name < 4096 && !found.texture; ++name) {
    if (!glIsTexture(name)) continue;
    while (glGetError() != GL_NO_ERROR) {
    }
    glBindTexture(GL_TEXTURE_3D, name);
    if (glGetError() != GL_NO_ERROR) continue;
    glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_WIDTH, &found.width);
    glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_HEIGHT, &found.height);
    glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_DEPTH, &found.depth);
    if (found.depth > 0) found.texture = name;
  }
  glBindTexture(GL_TEXTURE_3D, 0);
  return found;
}

std::vector<uint16_t> HistoryTexels(const HistoryShape& h) {
  std::vector<uint16_t> texels(static_cast<size_t>(h.width) * h.height * h.depth);
  glBindTexture(GL_TEXTURE_3D, h.texture);
  glGetTexImage(GL_TEXTURE_3D, 0, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, texels.data());
  glBindTexture(GL_TEXTURE_3D, 0);
  return texels;
}

// The slices holding any non-zero texel: a capture writes every texel of its slice.
std::vector<int> WrittenSlices(const HistoryShape& h) {
  const std::vector<uint16_t> texels = HistoryTexels(h);
  const size_t slice = static_cast<size_t>(h.width) * h.height;
  std::vector<int> written;
  for (int z = 0; z < h.depth; ++z)
    for (size_t i = 0; i < slice; ++i)
      if (texels[z * slice + i] != 0) {
        written.push_back(z);
        break;
      }
  return written;
}

// Counts the calls that make, shape or attach a framebuffer or a 3D texture,
// through GLEW's entry points, which the plugin shares with the test, and
// forwards them.
int texImageCalls = 0, framebufferCalls = 0;
PFNGLTEXIMAGE3DPROC realTexImage3D;
PFNGLFRAMEBUFFERTEXTURE3DEXTPROC realFramebufferTexture3D;
PFNGLBINDFRAMEBUFFEREXTPROC realBindFramebuffer;
PFNGLGENFRAMEBUFFERSEXTPROC realGenFramebuffers;
void GLAPIENTRY CountTexImage3D(GLenum a, GLint b, GLint c, GLsizei d, GLsizei e, GLsizei f, GLint g, GLenum h,
                                GLenum i, const void* j) {
  ++texImageCalls;
  realTexImage3D(a, b, c, d, e, f, g, h, i, j);
}
void GLAPIENTRY CountFramebufferTexture3D(GLenum a, GLenum b, GLenum c, GLuint d, GLint e, GLint f) {
  ++framebufferCalls;
  realFramebufferTexture3D(a, b, c, d, e, f);
}
void GLAPIENTRY CountBindFramebuffer(GLenum a, GLuint b) {
  ++framebufferCalls;
  realBindFramebuffer(a, b);
}
void GLAPIENTRY CountGenFramebuffers(GLsizei a, GLuint* b) {
  ++framebufferCalls;
  realGenFramebuffers(a, b);
}

struct CountingGlCalls {
  CountingGlCalls() {
    realTexImage3D = __glewTexImage3D, realFramebufferTexture3D = __glewFramebufferTexture3DEXT;
    realBindFramebuffer = __glewBindFramebufferEXT, realGenFramebuffers = __glewGenFramebuffersEXT;
    __glewTexImage3D = CountTexImage3D, __glewFramebufferTexture3DEXT = CountFramebufferTexture3D;
    __glewBindFramebufferEXT = CountBindFramebuffer, __glewGenFramebuffersEXT = CountGenFramebuffers;
    texImageCalls = framebufferCalls = 0;
  }
  ~CountingGlCalls() {
    __glewTexImage3D = realTexImage3D, __glewFramebufferTexture3DEXT = realFramebufferTexture3D;
    __glewBindFramebufferEXT = realBindFramebuffer, __glewGenFramebuffersEXT = realGenFramebuffers;
  }
};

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
  const ParameterCase rows[] = {
      {"Count", 1.0f, 1.0f, "5000"},
      {"Count", 0.0f, 0.0f, "1"},
      {"Count", 1.5f, 1.0f, "5000"},  // held within the ring
      {"Size", 0.7f, 0.7f, std::nullopt},
      {"Bright", 2.0f, 2.0f, std::nullopt},  // plain floats are stored as received
      {"Freeze", 1.0f, 1.0f, std::nullopt},
      {"Freeze", 0.0f, 0.0f, std::nullopt},
      {"Blend", 0.0f, 0.0f, std::nullopt},
  };
  for (const ParameterCase& row : rows) ExpectSetReadBackAndDisplay(plugin, *effect, row);
  ASSERT_EQ(effect->SetBits(plugin.ParameterIndex("Freeze"), 0x80000000u), FF_SUCCESS);  // negative zero is on
  EXPECT_EQ(effect->GetBits(plugin.ParameterIndex("Freeze")), 0x80000000u);
  EXPECT_EQ(effect->Set(QZFontanScreens::kBlend + 1, 0.5f), FF_FAIL);
  EXPECT_EQ(effect->GetBits(QZFontanScreens::kBlend + 1), FF_FAIL);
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

TEST_F(Fountain, FreezeChangesReshapeTheHistoryInTheNextFrameOnly) {
  // Each row: the "Freeze" values a host sends between two frames, with no
  // context current; then what the next frame finds. Frame k is captured into
  // the write slice, so the written slices tell the write index and whether the
  // history was emptied.
  const HistoryShape live{0, 1024, 1024, 1}, frozen{0, 512, 256, 128};
  struct Row {
    std::vector<FFUInt32> freeze;
    int texImages;  // history images made in the next frame
    HistoryShape shape;
    std::vector<int> written;
  };
  const FFUInt32 on = 0x3F800000u, off = 0, half = 0x3F000000u, negativeZero = 0x80000000u;
  const Row rows[] = {
      {{on}, 1, frozen, {0}},
      {{on}, 0, frozen, {0, 1}},  // the same value again
      {{half}, 0, frozen, {0, 1, 2}},
      {{negativeZero}, 0, frozen, {0, 1, 2, 3}},  // still on
      {{off, on}, 1, frozen, {0}},  // off on the way: writing restarts at slice 0
      {{off}, 1, live, {0}},
      {{off}, 0, live, {0}},
      {{on, off}, 1, live, {0}},
      {{negativeZero}, 1, frozen, {0}},
  };
  const FFUInt32 freeze = plugin.ParameterIndex("Freeze");
  EGLDisplay display = eglGetCurrentDisplay();
  CentreFrame(0);
  const GLuint texture = FindHistory().texture;
  HistoryShape shape = live;
  int k = 1;
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "row " << &r - rows);
    {
      CountingGlCalls counting;
      ASSERT_TRUE(eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT));
      for (FFUInt32 bits : r.freeze) EXPECT_EQ(effect->SetBits(freeze, bits), FF_SUCCESS);
      SharedContext().MakeCurrent();
      EXPECT_EQ(texImageCalls + framebufferCalls, 0);
    }
    EXPECT_TRUE(FindHistory() == shape);  // untouched until the frame
    {
      CountingGlCalls counting;
      input->Fill(FrameColour(k++));
      ASSERT_EQ(effect->Process({input->Struct()}, target->Framebuffer()), FF_SUCCESS);
      EXPECT_EQ(texImageCalls, r.texImages);
    }
    const HistoryShape after = FindHistory();
    EXPECT_EQ(after.texture, texture);  // the same names throughout
    EXPECT_TRUE(after == r.shape) << after.width << "x" << after.height << "x" << after.depth;
    EXPECT_EQ(WrittenSlices(after), r.written);
    shape = after;
  }
}

TEST_F(Fountain, AFrameWithoutInputChangesNothing) {
  // Screens rise from the emitter, a few frames' flight apart, each frozen with
  // its frame (no spread, so the picture does not depend on the shared random
  // sequence). Without its failed frames the same instance would draw the same.
  const auto run = [&](bool withFailedFrames) {
    effect = std::make_unique<Instance>(plugin, kWidth, kHeight);
    Set("Freeze", 1.0f);
    Set("Dispersion", 0.0f);
    Set("Blend", 0.0f);    // where screens overlap the newest is seen
    Set("Density", 0.2f);  // a screen about every third frame
    Set("Count", 0.001f);  // the newest 5
    for (int k = 1; k <= 30; ++k) {
      if (k == 24 && withFailedFrames) {
        Set("Freeze", 0.0f);  // a change left for the next frame that succeeds
        Set("Freeze", 1.0f);
        const HistoryShape history = FindHistory();
        const std::vector<uint16_t> texels = HistoryTexels(history);
        const std::vector<Rgba> picture = target->Read();
        const GlState before = ReadGlState();
        ProcessOpenGLStruct noInputs{};
        noInputs.HostFBO = target->Framebuffer();
        EXPECT_EQ(effect->ProcessRaw(&noInputs), FF_FAIL);
        FFGLTextureStruct* nullInput = nullptr;
        ProcessOpenGLStruct nullTexture{1, &nullInput, target->Framebuffer()};
        EXPECT_EQ(effect->ProcessRaw(&nullTexture), FF_FAIL);
        const GlState after = ReadGlState();
        EXPECT_EQ(memcmp(&after, &before, sizeof before), 0);
        EXPECT_TRUE(HistoryTexels(history) == texels);
        EXPECT_TRUE(SamePixels(target->Read(), picture));
      } else if (k == 24) {
        Set("Freeze", 0.0f);
        Set("Freeze", 1.0f);
      }
      input->Fill(FrameColour(k));
      target->Clear();
      EXPECT_EQ(effect->Process({input->Struct()}, target->Framebuffer()), FF_SUCCESS);
    }
    return target->Read();
  };
  const std::vector<Rgba> failed = run(true), clean = run(false);
  EXPECT_TRUE(SamePixels(failed, clean));
  // The history was emptied before frame 24: older screens show nothing. (The
  // edge texels of a capture mix with the input's border and pass for no frame.)
  std::set<int> frames;
  for (const Rgba& p : clean) frames.insert(ExactFrame(p));
  frames.erase(-1);
  ASSERT_FALSE(frames.empty());
  EXPECT_GE(*frames.begin(), 24);
}

TEST_F(Fountain, DepthTestedWithoutBlend) {
  // A depth buffer cleared to the nearest depth hides everything depth-tested.
  OneStillScreen();
  for (float blend : {1.0f, 0.0f}) {
    SCOPED_TRACE(blend);
    Set("Blend", blend);
    input->Fill(FrameColour(3));
    target->Clear();
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, target->Framebuffer());
    glClearDepth(0.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    glClearDepth(1.0);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    ASSERT_EQ(effect->Process({input->Struct()}, target->Framebuffer()), FF_SUCCESS);
    EXPECT_EQ(FrameNumber(target->Read()[kHeight / 2 * kWidth + kWidth / 2]), blend != 0.0f ? 3 : -1);
  }
}

TEST_F(Fountain, EyeXOneMovesEveryScreenOutOfView) {
  // Every slot drawn, a jet of screens in front of the eye; tx = 200 at "Eye X"
  // 1.0 puts each quad 5000 units to the right, 0.0 as far to the left.
  Set("Count", 1.0f);
  Set("Density", 1.0f);
  for (float eyeX : {0.5f, 1.0f, 0.0f}) {
    SCOPED_TRACE(eyeX);
    Set("Eye X", eyeX);
    input->Fill(FrameColour(5));
    target->Clear();
    ASSERT_EQ(effect->Process({input->Struct()}, target->Framebuffer()), FF_SUCCESS);
    int shown = 0;
    for (const Rgba& p : target->Read()) shown += p.r + p.g + p.b != 0;
    if (eyeX == 0.5f) {
      EXPECT_GT(shown, 200);
    } else {
      EXPECT_EQ(shown, 0);
    }
  }
}

TEST(FountainConsole, PrintsItsLinesAtInitGLAndDeInitGL) {
  SharedContext().MakeCurrent();
  Plugin plugin{PluginPath("QZFontanScreens")};
  testing::internal::CaptureStdout();
  std::optional<Instance> effect(std::in_place, plugin, 64, 64);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "QZFontanScreens::InitGL...\n");
  testing::internal::CaptureStdout();
  effect.reset();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "... QZFontanScreens::DeInitGL complete!\n");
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
