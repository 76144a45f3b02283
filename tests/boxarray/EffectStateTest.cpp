// The effect class driven directly on the Mesa context, for what plugMain
// cannot show: dirty flags, the write index and the history's filters.
#include <cstring>
#include <memory>

#include "GlTest.h"
#include "QZArrayBoxes.h"

namespace {

// These numbers are passed to SetParameter as they stand, so they must agree with the parameter
// order of the effect.
enum : FFUInt32 { kCountX = 2, kOnlyFront = 15, kFlipBack = 16, kFrontShift = 17, kDelayMode = 18,
                  kDelayValue = 19, kOrderReverse = 20, kSmoothEdges = 24 };

// GoogleTest builds a new fixture for each test, so the effect starts with its default parameters
// and an empty record of frames, and no test depends on another.
class BoxesEffect : public GlTest {
 protected:
  // The base SetUp has to run first, because the texture, the target and InitGL need a current
  // context. The defaults are sent before InitGL.
  void SetUp() override {
    GlTest::SetUp();
    input = std::make_unique<InputTexture>(40, 30);
    target = std::make_unique<RenderTarget>(64, 48);
    for (FFUInt32 i = 0; i < effect.GetNumParams(); ++i) ASSERT_EQ(SetBits(i, effect.GetParamDefault(i)), FF_SUCCESS);
    FFGLViewportStruct viewport{0, 0, 64, 64};
    ASSERT_EQ(effect.InitGL(&viewport), FF_SUCCESS);
    input->Fill(FrameColour(1));
  }
  void TearDown() override { effect.DeInitGL(); }

  // Goes through the integer member so that the bit pattern arrives unchanged, which matters for
  // values such as negative zero.
  FFResult SetBits(FFUInt32 index, FFUInt32 bits) {
    SetParameterStruct p{index, {}};
    p.NewParameterValue.UIntValue = bits;
    return effect.SetParameter(&p);
  }
  FFResult Set(FFUInt32 index, float v) { return SetBits(index, FloatBits(v)); }
  // One frame as a host draws it into the 64 × 48 target.
  FFResult Frame(FFUInt32 inputCount = 1) {
    target->Clear();
    glViewport(0, 0, target->Width(), target->Height());
    FFGLTextureStruct* inputs[] = {input->Struct()};
    // With inputCount 0 the array still holds a valid texture, so the count alone must make the
    // frame fail.
    ProcessOpenGLStruct frame{inputCount, inputs, target->Framebuffer()};
    return effect.ProcessOpenGL(&frame);
  }
  GLint HistoryFilter(GLenum which) {
    GLint value = 0;
    glBindTexture(GL_TEXTURE_3D, effect.History().texture);
    glGetTexParameteriv(GL_TEXTURE_3D, which, &value);
    glBindTexture(GL_TEXTURE_3D, 0);
    return value;
  }

  QZArrayBoxes effect;
  std::unique_ptr<InputTexture> input;  // made in SetUp, once the shared context is current
  std::unique_ptr<RenderTarget> target;
};

// The cases build on one another: each starts from the value the previous one left, so their order
// matters. A frame after each case clears the flags, and what the next case reads comes from its
// own change.
TEST_F(BoxesEffect, ChangesMarkOnlyWhatTheyAffect) {
  EXPECT_TRUE(effect.DelaysDirty());  // InitGL leaves the first table to the first frame
  EXPECT_FALSE(effect.TemplateDirty());
  ASSERT_EQ(Frame(), FF_SUCCESS);
  EXPECT_FALSE(effect.DelaysDirty());

  struct Case {
    FFUInt32 index;
    float value;
    bool delays, templ;
  } cases[] = {
      {kCountX, 1.0f, true, false},        {kCountX, 1.0f, false, false},  // same count again
      {kCountX, 0.1f, true, false},        {kCountX, 0.08f, false, false},  // 4.9 and 4.12 are both 4
      {kFrontShift, 1.0f, false, false},   {kOnlyFront, 1.0f, false, true},
      {kOnlyFront, 1.0f, false, false},    {kOnlyFront, 2.0f, false, true},  // other bits, still on
      {kFlipBack, 1.0f, false, true},      {kDelayValue, 0.5f, false, false},  // 63 again
      {kDelayValue, 0.6f, true, false},    {kOrderReverse, 1.0f, true, false},
      {kOrderReverse, 1.0f, false, false}, {kSmoothEdges, 1.0f, false, false},
      {kDelayMode, 0.6f, true, false},     {kDelayMode, 0.65f, false, false},  // CHESS both times
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "parameter " << c.index << " = " << c.value);
    ASSERT_EQ(Set(c.index, c.value), FF_SUCCESS);
    EXPECT_EQ(effect.DelaysDirty(), c.delays);
    EXPECT_EQ(effect.TemplateDirty(), c.templ);
    ASSERT_EQ(Frame(), FF_SUCCESS);  // rebuilds and clears both flags
    EXPECT_FALSE(effect.DelaysDirty());
    EXPECT_FALSE(effect.TemplateDirty());
  }
}

// No frame is drawn between the two checks, so the count must follow the parameter at once.
TEST_F(BoxesEffect, OnlyFrontDrawsFourVerticesPerBox) {
  EXPECT_EQ(effect.VertexCount(), 24 * 80);
  Set(kOnlyFront, 1.0f);
  EXPECT_EQ(effect.VertexCount(), 320);
}

// Three frames take the index from 0 to 3, a change to another non-zero mode keeps 3, and the next
// frame makes it 4.
TEST_F(BoxesEffect, WriteIndexAdvancesWithADelayModeAndResetsOnlyWhenItIsSwitchedOff) {
  Frame();
  EXPECT_EQ(effect.History().writeIndex, 0);  // "Off" keeps slot 0
  Set(kDelayMode, 0.6f);                       // CHESS
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(effect.History().writeIndex, 3);
  Set(kDelayMode, 0.75f);  // RANDX: another non-zero mode
  EXPECT_EQ(effect.History().writeIndex, 3);
  Frame();
  EXPECT_EQ(effect.History().writeIndex, 4);
  // The reset happens while the parameter is set, before another frame is drawn.
  Set(kDelayMode, 0.0f);
  EXPECT_EQ(effect.History().writeIndex, 0);
  Frame();
  EXPECT_EQ(effect.History().writeIndex, 0);
}

// The first frame moves the index to 1 and clears the flags, then the new delay value marks the
// delays dirty. A failed frame must leave both as they are, so that the next good frame still
// rebuilds the table.
TEST_F(BoxesEffect, NoInputFailsAndChangesNothing) {
  Set(kDelayMode, 0.6f);
  Frame();
  Set(kDelayValue, 1.0f);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, target->Framebuffer());
  GlState before = ReadGlState();
  EXPECT_EQ(Frame(0), FF_FAIL);
  // The second way to have no input: the count says 1, but the pointer is null.
  FFGLTextureStruct* missing[] = {nullptr};
  ProcessOpenGLStruct nullInput{1, missing, target->Framebuffer()};
  EXPECT_EQ(effect.ProcessOpenGL(&nullInput), FF_FAIL);
  GlState after = ReadGlState();
  EXPECT_EQ(effect.History().writeIndex, 1);
  EXPECT_TRUE(effect.DelaysDirty());
  EXPECT_EQ(after.framebuffer, before.framebuffer);
  EXPECT_EQ(after.program, before.program);
  EXPECT_EQ(after.matrixMode, before.matrixMode);
  EXPECT_EQ(after.arrayBuffer, before.arrayBuffer);
  // Frame cleared the target before the call failed, so any alpha found here would come from the
  // effect.
  for (Rgba p : target->Read()) ASSERT_EQ(p.a, 0) << "a failed frame drew something";
}

TEST_F(BoxesEffect, SmoothEdgesSwitchesFiltersAndTarget) {
  Frame();
  EXPECT_EQ(HistoryFilter(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
  EXPECT_EQ(HistoryFilter(GL_TEXTURE_MIN_FILTER), GL_NEAREST);

  // As a float this equals 0, so the switch has to be decided by the bits and not by a comparison
  // with 0.
  SetBits(kSmoothEdges, 0x80000000u);  // negative zero counts as on
  Frame();
  EXPECT_EQ(HistoryFilter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
  EXPECT_EQ(HistoryFilter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
  GlState state = ReadGlState();
  // After a smoothed frame the host's framebuffer must be bound again.
  EXPECT_EQ(state.framebuffer, static_cast<int>(target->Framebuffer()));
  EXPECT_EQ(state.viewport[2], 64);  // the host's viewport, not the 40 × 30 input's
  EXPECT_EQ(state.viewport[3], 48);

  Set(kSmoothEdges, 0.0f);
  Frame();
  EXPECT_EQ(HistoryFilter(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
}

}  // namespace
