// QZTunnel driven through plugMain on the Mesa context, with frame-numbered input.
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "DrawSpy.h"
#include "GlTest.h"
#include "Parameters.h"
#include "QZTunnel.h"
#include "core/Plugin.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

class TunnelTest : public GlTest {
 protected:
  Plugin plugin{PluginPath("QZTunnel")};
};

TEST_F(TunnelTest, DeclaresItsNineteenParameters) {
  ExpectParameterTable(plugin, {
      {"Diameter", FF_TYPE_STANDARD, 1.0f},       {"Quality", FF_TYPE_STANDARD, 0.3f},
      {"Frames", FF_TYPE_STANDARD, 0.0f},         {"Width", FF_TYPE_STANDARD, 0.5f},
      {"Count rings", FF_TYPE_STANDARD, 0.04f},   {"Rings interval", FF_TYPE_STANDARD, 0.0f},
      {"Fov", FF_TYPE_STANDARD, 0.5f},            {"Position by X", FF_TYPE_STANDARD, 0.5f},
      {"Position by Y", FF_TYPE_STANDARD, 0.5f},  {"Position by Z", FF_TYPE_STANDARD, 0.5f},
      {"Rotate by X", FF_TYPE_STANDARD, 0.5f},    {"Rotate by Y", FF_TYPE_STANDARD, 0.5f},
      {"Rotate by Z", FF_TYPE_STANDARD, 0.5f},    {"H\\V texture", FF_TYPE_BOOLEAN, 0.0f},
      {"Mirror mode", FF_TYPE_BOOLEAN, 0.0f},     {"Delay mode", FF_TYPE_STANDARD, 0.0f},
      {"Delay value", FF_TYPE_STANDARD, 0.5f},    {"Order revers", FF_TYPE_BOOLEAN, 0.0f},
      {"Smooth edges", FF_TYPE_BOOLEAN, 0.0f},
  });
  EXPECT_EQ(std::string(plugin.Parameters()[13].name).size(), 11u);  // one backslash
}

TEST_F(TunnelTest, ParametersQuantiseReadBackAndDisplay) {
  Instance tunnel(plugin, 64, 64);
  const FFUInt32 delayMode = plugin.ParameterIndex("Delay mode");
  // The defaults: 4 rings of 11 quads, Off, delay value 63.
  EXPECT_EQ(tunnel.GetBits(plugin.ParameterIndex("Count rings")), FloatBits(0.030303031f));
  EXPECT_EQ(tunnel.GetBits(plugin.ParameterIndex("Quality")), FloatBits(0.2962963f));
  EXPECT_EQ(tunnel.Get("Delay value"), static_cast<float>(63 / 127.0));
  EXPECT_EQ(tunnel.Display(delayMode), "Off");

  struct Case {
    const char* name;
    float value;
    float readBack;
    const char* modeName;  // the display of "Delay mode" afterwards, when it is the one set
  };
  const Case cases[] = {
      {"Delay mode", 0.2f, static_cast<float>(1 / 6.0), "INDEPTH"},
      {"Delay mode", 0.34f, static_cast<float>(2 / 6.0), "BYRADIAS"},
      {"Delay mode", 0.5f, 0.5f, "CHESS"},
      {"Delay mode", 0.7f, static_cast<float>(4 / 6.0), "RANDDEPTH"},
      {"Delay mode", 0.999f, static_cast<float>(5 / 6.0), "RANDRAD"},
      {"Delay mode", 1.0f, 1.0f, "RANDALL"},
      {"Delay mode", 0.1f, 0.0f, "Off"},
      {"Delay value", 0.004f, 0.0f, nullptr},
      {"Delay value", 1.0f, 1.0f, nullptr},
      {"Quality", 1.0f, 1.0f, nullptr},  // 30 segments
      {"Quality", 0.0f, 0.0f, nullptr},  // 3 segments
      {"Count rings", 1.0f, 1.0f, nullptr},
      {"Count rings", 1.5f, 1.0f, nullptr},  // clamped: no more than 100 rings
      {"Diameter", 1.7f, 1.7f, nullptr},     // plain floats are stored as received
      {"Position by Z", -0.25f, -0.25f, nullptr},
      {"Mirror mode", 1.0f, 1.0f, nullptr},
      {"Smooth edges", 0.0f, 0.0f, nullptr},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(tunnel.Set(c.name, c.value), FF_SUCCESS) << c.name;
    EXPECT_EQ(tunnel.GetBits(plugin.ParameterIndex(c.name)), FloatBits(c.readBack)) << c.name << " " << c.value;
    if (c.modeName) {
      EXPECT_EQ(tunnel.Display(delayMode), c.modeName) << c.value;
    }
  }
  // Switches keep the 32 bits they receive.
  ASSERT_EQ(tunnel.SetBits(plugin.ParameterIndex("Order revers"), 0x12345u), FF_SUCCESS);
  EXPECT_EQ(tunnel.GetBits(plugin.ParameterIndex("Order revers")), 0x12345u);

  for (FFUInt32 i = 0; i <= QZTunnel::kSmoothEdges; ++i) {
    if (i != delayMode) {
      EXPECT_EQ(tunnel.Display(i), std::nullopt) << i;
    }
  }
  EXPECT_EQ(tunnel.Set(QZTunnel::kSmoothEdges + 1, 0.5f), FF_FAIL);
  EXPECT_EQ(tunnel.GetBits(QZTunnel::kSmoothEdges + 1), FF_FAIL);
  FFMixed none{};
  EXPECT_EQ(plugin.Call(FF_SETPARAMETER, none, tunnel.Id()).UIntValue, FF_FAIL);
}

TEST_F(TunnelTest, PrintsItsConsoleLines) {
  testing::internal::CaptureStdout();
  std::optional<Instance> tunnel(std::in_place, plugin, 64, 64);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "QZTunnel::InitGL...\n");
  testing::internal::CaptureStdout();
  tunnel.reset();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "...QZTunnel::DenitGL complete!\n");
}

// One tunnel, one input and one host framebuffer; frames show their number.
class TunnelFrames : public TunnelTest {
 protected:
  Instance tunnel{plugin, kWidth, kHeight};
  InputTexture input{kWidth, kHeight};
  RenderTarget target{kWidth, kHeight};

  FFResult Frame(int k) {
    input.Fill(FrameColour(k));
    target.Clear();
    return tunnel.Process({input.Struct()}, target.Framebuffer());
  }

  // With the eye moved back ("Position by Z" −0.25) the four default rings lie
  // 50..100, 100..150, 150..200 and 200..250 units ahead; along the middle row
  // they cover these columns of a 640 × 480 frame.
  std::vector<int> RingFrames() {
    const int columns[] = {580, 483, 434, 408};  // rings 0 to 3
    std::vector<Rgba> pixels = target.Read();
    std::vector<int> frames;
    for (int x : columns) frames.push_back(FrameNumber(pixels[kHeight / 2 * kWidth + x]));
    return frames;
  }

  std::vector<uint8_t> Bytes() {
    std::vector<uint8_t> rgba(4 * kWidth * kHeight);
    target.Read(rgba.data());
    return rgba;
  }

  void LookDownTheTunnel() { ASSERT_EQ(tunnel.Set("Position by Z", -0.25f), FF_SUCCESS); }
  void InDepthOverTheWholeHistory() {
    ASSERT_EQ(tunnel.Set("Delay mode", 0.2f), FF_SUCCESS);
    ASSERT_EQ(tunnel.Set("Delay value", 1.0f), FF_SUCCESS);
  }
};

void ExpectSameState(const GlState& a, const GlState& b) {
  EXPECT_EQ(a.program, b.program);
  EXPECT_EQ(a.texture3D, b.texture3D);
  EXPECT_EQ(a.texture2D, b.texture2D);
  EXPECT_EQ(a.activeUnit, b.activeUnit);
  EXPECT_EQ(a.arrayBuffer, b.arrayBuffer);
  EXPECT_EQ(a.framebuffer, b.framebuffer);
  EXPECT_EQ(a.matrixMode, b.matrixMode);
  EXPECT_EQ(a.texture3DEnabled, b.texture3DEnabled);
  EXPECT_EQ(a.texture2DEnabled, b.texture2DEnabled);
  EXPECT_EQ(a.depthTest, b.depthTest);
  EXPECT_EQ(a.blend, b.blend);
  EXPECT_EQ(a.vertexArray, b.vertexArray);
  EXPECT_EQ(a.texCoordArray, b.texCoordArray);
  EXPECT_EQ(a.attribArray1, b.attribArray1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a.viewport[i], b.viewport[i]);
}

TEST_F(TunnelFrames, OffModeShowsTheCurrentFrameOnEveryQuadAndWritesOnlySliceZero) {
  for (int k = 0; k <= 32; ++k) {
    ASSERT_EQ(Frame(k), FF_SUCCESS);
    int shown = 0;
    for (Rgba pixel : target.Read()) {
      int frame = FrameNumber(pixel);
      if (frame < 0) continue;
      ASSERT_EQ(frame, k);
      ++shown;
    }
    EXPECT_GT(shown, kWidth * kHeight / 4) << k;
  }
  // Had the write index moved on, frame 1 would be in slice 1 and ring 1 would show it now.
  LookDownTheTunnel();
  InDepthOverTheWholeHistory();
  ASSERT_EQ(Frame(33), FF_SUCCESS);
  EXPECT_EQ(RingFrames(), (std::vector<int>{33, -1, -1, -1}));
}

TEST_F(TunnelFrames, InDepthRingsShowOlderFramesAndAFailedFrameChangesNothing) {
  LookDownTheTunnel();
  InDepthOverTheWholeHistory();
  ASSERT_EQ(Frame(0), FF_SUCCESS);
  EXPECT_EQ(RingFrames(), (std::vector<int>{0, -1, -1, -1}));  // older slices are still empty

  // Frames without an input: FF_FAIL, and neither the GL state, the picture
  // nor the write index moves.
  const std::vector<uint8_t> picture = Bytes();
  const GlState before = ReadGlState();
  ProcessOpenGLStruct noInputs{};
  noInputs.HostFBO = target.Framebuffer();
  EXPECT_EQ(tunnel.ProcessRaw(&noInputs), FF_FAIL);
  FFGLTextureStruct* nullInput = nullptr;
  ProcessOpenGLStruct nullTexture{1, &nullInput, target.Framebuffer()};
  EXPECT_EQ(tunnel.ProcessRaw(&nullTexture), FF_FAIL);
  ExpectSameState(ReadGlState(), before);
  EXPECT_TRUE(Bytes() == picture);

  for (int k = 1; k <= 32; ++k) ASSERT_EQ(Frame(k), FF_SUCCESS);
  EXPECT_EQ(RingFrames(), (std::vector<int>{32, 0, -1, -1}));  // ring 1 looks back exactly 32 frames
  for (int k = 33; k <= 99; ++k) ASSERT_EQ(Frame(k), FF_SUCCESS);
  EXPECT_EQ(RingFrames(), (std::vector<int>{99, 67, 35, 3}));
}

TEST_F(TunnelFrames, WriteIndexRunsOnBetweenDelayModesAndReturnsToZeroWithOff) {
  LookDownTheTunnel();
  InDepthOverTheWholeHistory();
  for (int k = 0; k <= 32; ++k) ASSERT_EQ(Frame(k), FF_SUCCESS);
  ASSERT_EQ(tunnel.Set("Delay mode", 0.5f), FF_SUCCESS);  // CHESS
  ASSERT_EQ(tunnel.Set("Delay mode", 0.2f), FF_SUCCESS);  // INDEPTH again
  ASSERT_EQ(Frame(33), FF_SUCCESS);
  EXPECT_EQ(RingFrames()[1], 1);  // frame 33 went into slice 33
  ASSERT_EQ(tunnel.Set("Delay mode", 0.0f), FF_SUCCESS);
  ASSERT_EQ(tunnel.Set("Delay mode", 0.2f), FF_SUCCESS);
  ASSERT_EQ(Frame(34), FF_SUCCESS);
  // Frame 34 went into slice 0: ring 1 looks at slice 96 and ring 2 at slice 64,
  // never written, ring 3 at slice 32, which still holds frame 32.
  EXPECT_EQ(RingFrames(), (std::vector<int>{34, -1, -1, 32}));
}

TEST_F(TunnelFrames, ModelviewTurnsTheTunnelThenMovesThenTurnsTheEye) {
  ASSERT_EQ(tunnel.Set("Position by Z", 0.0f), FF_SUCCESS);  // eye at the near end: z −100 + 0.0013333
  ASSERT_EQ(tunnel.Set("Rotate by X", 0.75f), FF_SUCCESS);   // 90 degrees about x
  ASSERT_EQ(Frame(0), FF_SUCCESS);
  const float* m = LastDraw().modelview;
  const double z = -100 + 0.0013333;
  EXPECT_NEAR(m[12], 0, 1e-5);
  EXPECT_NEAR(m[13], -z, 1e-4);  // Rx(90°) turns the translation along −z into +y
  EXPECT_NEAR(m[14], 0, 1e-4);
  // The turn about the axis (−16.36°, half a segment of 11) comes first.
  EXPECT_NEAR(m[0], std::cos(-16.363636 * M_PI / 180), 1e-6);
  EXPECT_NEAR(m[2], std::sin(-16.363636 * M_PI / 180), 1e-6);
}

// A 4 × 4 matrix in GL's column-major order, built in double precision.
struct Matrix {
  double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  Matrix operator*(const Matrix& o) const {
    Matrix r;
    for (int c = 0; c < 4; ++c)
      for (int row = 0; row < 4; ++row) {
        double sum = 0;
        for (int k = 0; k < 4; ++k) sum += m[k * 4 + row] * o.m[c * 4 + k];
        r.m[c * 4 + row] = sum;
      }
    return r;
  }
};

// A turn of degrees about the axis (0 x, 1 y, 2 z), as glRotate makes it.
Matrix Turn(double degrees, int axis) {
  const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
  const int p = (axis + 1) % 3, q = (axis + 2) % 3;
  Matrix r;
  r.m[p * 4 + p] = c, r.m[q * 4 + q] = c;
  r.m[p * 4 + q] = s, r.m[q * 4 + p] = -s;
  return r;
}

Matrix Move(double x, double y, double z) {
  Matrix r;
  r.m[12] = x, r.m[13] = y, r.m[14] = z;
  return r;
}

TEST_F(TunnelFrames, ModelviewFollowsEveryPositionAndRotation) {
  const std::pair<const char*, float> settings[] = {
      {"Count rings", 0.05f},  // 5 rings
      {"Quality", 0.5f},       // 16 segments: half a segment is 11.25 degrees
      {"Width", 0.3f},         {"Rings interval", 0.2f},  {"Position by X", 0.6f}, {"Position by Y", 0.3f},
      {"Position by Z", 0.8f}, {"Rotate by X", 0.6f},     {"Rotate by Y", 0.45f},  {"Rotate by Z", 0.7f},
  };
  for (const auto& [name, value] : settings) ASSERT_EQ(tunnel.Set(name, value), FF_SUCCESS) << name;
  ASSERT_EQ(Frame(0), FF_SUCCESS);
  const float* m = LastDraw().modelview;

  // Rx · Ry · T · Rz; z runs over the tunnel's length, 5 · (0.3 + 0.2) · 100.
  const double length = 5 * (static_cast<double>(0.3f) + 0.2f) * 100;
  const Matrix expected = Turn((0.6f - 0.5) * 360, 0) * Turn((0.45f - 0.5) * 360, 1) *
                          Move((0.6f - 0.5) * 200, (0.3f - 0.5) * 200, (0.8f - 0.5) * length + 0.0013333f) *
                          Turn((0.7f - 0.5) * 360 - 11.25, 2);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], expected.m[i], i >= 12 ? 1e-4 : 1e-6) << i;
}

// The name of the history: the one 512 × 256 × 128 texture.
GLuint HistoryTexture() {
  GLuint found = 0;
  for (GLuint name = 1; name < 4096 && !found; ++name) {
    if (!glIsTexture(name)) continue;
    while (glGetError() != GL_NO_ERROR) {
    }
    glBindTexture(GL_TEXTURE_3D, name);
    if (glGetError() != GL_NO_ERROR) continue;
    GLint width = 0, depth = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_DEPTH, &depth);
    if (width == 512 && depth == 128) found = name;
  }
  glBindTexture(GL_TEXTURE_3D, 0);
  return found;
}

std::pair<GLint, GLint> WrapST(GLuint texture) {
  GLint s = 0, t = 0;
  glBindTexture(GL_TEXTURE_3D, texture);
  glGetTexParameteriv(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, &s);
  glGetTexParameteriv(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, &t);
  glBindTexture(GL_TEXTURE_3D, 0);
  return {s, t};
}

TEST_F(TunnelFrames, MirrorModeSetsTheHistoryWrapInTheSameFrame) {
  const GLuint history = HistoryTexture();
  ASSERT_NE(history, 0u);
  const std::pair<GLint, GLint> mirrored{GL_MIRRORED_REPEAT, GL_MIRRORED_REPEAT}, repeat{GL_REPEAT, GL_REPEAT};
  ASSERT_EQ(tunnel.Set("Mirror mode", 1.0f), FF_SUCCESS);
  ASSERT_EQ(Frame(0), FF_SUCCESS);
  EXPECT_EQ(WrapST(history), mirrored);
  ASSERT_EQ(tunnel.Set("Mirror mode", 0.0f), FF_SUCCESS);
  ASSERT_EQ(Frame(1), FF_SUCCESS);
  EXPECT_EQ(WrapST(history), repeat);
}

// The size and usage of every buffer object of 288,000 bytes: the tunnel's vertex buffer.
std::vector<std::pair<GLint, GLint>> RingBuffers() {
  std::vector<std::pair<GLint, GLint>> found;
  GLint bound = 0;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
  for (GLuint name = 1; name < 4096; ++name) {
    if (!glIsBuffer(name)) continue;
    glBindBuffer(GL_ARRAY_BUFFER, name);
    GLint size = 0, usage = 0;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_USAGE, &usage);
    if (size == 288000) found.push_back({size, usage});
  }
  glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(bound));
  return found;
}

TEST_F(TunnelFrames, LargestCountsFitTheStreamingBufferMadeAtStart) {
  EXPECT_EQ(RingBuffers(), (std::vector<std::pair<GLint, GLint>>{{288000, GL_STREAM_DRAW}}));
  ASSERT_EQ(tunnel.Set("Count rings", 1.0f), FF_SUCCESS);  // 100 rings
  ASSERT_EQ(tunnel.Set("Quality", 1.0f), FF_SUCCESS);      // of 30 quads
  while (glGetError() != GL_NO_ERROR) {
  }
  ASSERT_EQ(Frame(7), FF_SUCCESS);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  int shown = 0;
  for (Rgba pixel : target.Read()) shown += FrameNumber(pixel) == 7;
  EXPECT_GT(shown, kWidth * kHeight / 4);
  EXPECT_EQ(RingBuffers().size(), 1u);  // nothing was reallocated
}

// The most samples of any 320 × 240 renderbuffer: those of the smooth-edges
// target, sized to the host's viewport.
int TargetSamples() {
  int most = 0;
  for (GLuint name = 1; name < 4096; ++name) {
    if (!glIsRenderbufferEXT(name)) continue;
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, name);
    GLint width = 0, height = 0, samples = 0;
    glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_WIDTH_EXT, &width);
    glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_HEIGHT_EXT, &height);
    glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_SAMPLES_EXT, &samples);
    if (width == 320 && height == 240 && samples > most) most = samples;
  }
  glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
  return most;
}

class TunnelState : public TunnelFrames, public testing::WithParamInterface<bool> {};

TEST_P(TunnelState, DrawsWithItsFrustumAndTransformAndLeavesTheDefaults) {
  const bool smooth = GetParam();
  // The host draws at 320 × 240; the input is 640 × 480.
  Instance host(plugin, 320, 240);
  ASSERT_EQ(host.Set("Smooth edges", smooth ? 1.0f : 0.0f), FF_SUCCESS);
  input.Fill(FrameColour(5));
  target.Clear();
  ASSERT_EQ(host.Process({input.Struct()}, target.Framebuffer()), FF_SUCCESS);
  const int viewport[4] = {0, 0, 320, 240};
  ExpectDefaultGlState(target.Framebuffer(), viewport);

  // The tunnel's frustum (near 6.35) and transform (Rz by −16.36° at z 0.0013333).
  const DrawMatrices& draw = LastDraw();
  EXPECT_NEAR(draw.projection[0], 2 * 6.35 / 10, 1e-6);
  EXPECT_NEAR(draw.projection[5], 2 * 6.35 / 10, 1e-6);
  EXPECT_NEAR(draw.modelview[1], std::sin(-16.363636 * M_PI / 180), 1e-6);
  EXPECT_NEAR(draw.modelview[14], 0.0013333, 1e-7);

  if (smooth) {
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES_EXT, &maxSamples);
    EXPECT_EQ(TargetSamples(), maxSamples);  // the driver's maximum, not the default 4
  }

  int shown = 0;
  for (Rgba pixel : target.Read()) shown += FrameNumber(pixel) == 5;
  EXPECT_GT(shown, 1000);  // the picture reached the host's framebuffer
}

INSTANTIATE_TEST_SUITE_P(SmoothEdges, TunnelState, testing::Bool());

}  // namespace
