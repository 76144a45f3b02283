// The effect class itself, for what plugMain cannot show: which parameter
// changes make the next frame recompute the delay table.
#include <cstring>

#include "GlTest.h"
#include "Parameters.h"
#include "QZTunnel.h"

namespace {

// Holds the effect object directly instead of loading the plugin, so that a test can read
// DelaysDirty between setting a parameter and drawing a frame.
class TunnelClass : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    for (FFUInt32 i = 0; i < tunnel.GetNumParams(); ++i) {
      SetParameterStruct p{i, {tunnel.GetParamDefault(i)}};
      ASSERT_EQ(tunnel.SetParameter(&p), FF_SUCCESS);
    }
    FFGLViewportStruct viewport{0, 0, 64, 64};
    ASSERT_EQ(tunnel.InitGL(&viewport), FF_SUCCESS);
  }
  // GoogleTest calls this even after a fatal failure in SetUp, so DeInitGL may run without a
  // successful InitGL.
  void TearDown() override { tunnel.DeInitGL(); }

  void Set(FFUInt32 index, float v) {
    // The float travels as its raw bits in an integer, not as a converted number.
    SetParameterStruct p{index, MixedValue(FloatBits(v))};
    ASSERT_EQ(tunnel.SetParameter(&p), FF_SUCCESS);
  }

  void Frame() {
    FFGLTextureStruct* inputs[] = {input.Struct()};
    ProcessOpenGLStruct frame{1, inputs, target.Framebuffer()};
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, target.Framebuffer());
    ASSERT_EQ(tunnel.ProcessOpenGL(&frame), FF_SUCCESS);
  }

  QZTunnel tunnel;
  InputTexture input{64, 64};
  RenderTarget target{64, 64};
};

TEST_F(TunnelClass, OnlyChangedDelayParametersRaiseTheRebuild) {
  EXPECT_TRUE(tunnel.DelaysDirty());  // raised by InitGL
  Frame();
  EXPECT_FALSE(tunnel.DelaysDirty());

  enum { kDiameter = 0, kQuality = 1, kFrames = 2, kCountRings = 4 };
  enum { kMirror = 14, kMode = 15, kValue = 16, kReverse = 17 };
  struct Case {
    FFUInt32 index;
    float value;
    bool raises;
  };
  // The rows build on each other, so their order matters: each value is compared with what earlier
  // rows left. Values are truncated to whole steps; Quality 0.31 gives 3 + 0.31 · 27 = 11.37,
  // still 11, while 0.5 gives 16.5, hence 16.
  const Case cases[] = {
      {kMode, 0.2f, true},         // Off → INDEPTH
      {kMode, 0.3f, false},        // INDEPTH again
      {kQuality, 0.31f, false},    // still 11 segments
      {kQuality, 0.5f, true},      // 16
      {kCountRings, 0.035f, false},  // still 4 rings
      {kCountRings, 0.05f, true},    // 5
      {kValue, 0.5001f, false},    // still 63
      {kValue, 0.51f, true},       // 64
      {kReverse, 0.0f, false},
      {kReverse, 1.0f, true},
      {kReverse, 1.0f, false},
      {kDiameter, 0.2f, false},    // geometry only: rebuilt every frame anyway
      {kFrames, 0.5f, false},
      {kMirror, 1.0f, false},
      {kMode, 0.0f, true},         // back to Off
  };
  for (const Case& c : cases) {
    Set(c.index, c.value);
    EXPECT_EQ(tunnel.DelaysDirty(), c.raises) << c.index << " " << c.value;
    // Drawing clears the flag, so the next row sees only its own change.
    Frame();
    EXPECT_FALSE(tunnel.DelaysDirty());
  }
}

}  // namespace
