/*
 * Drives a FrameHistory, a 3D texture used as a ring of captured frames, and checks it by reading
 * texels back from GL. HostInput supplies a picture in the form the host passes it, CaptureInput
 * or BlitInput puts it in the slice at writeIndex, and AdvanceWriteIndex moves on by one slice.
 * ReadTexture then returns the whole ring, while SampleSlice draws a single depth coordinate. A
 * history has to be created before a capture, and the index moved between captures, or the second
 * overwrites the first.
 */
#include <cstdlib>
#include <vector>

#include "CorePass.h"
#include "CountDeletions.h"
#include "FrameHistory.h"
#include "GlTest.h"

namespace {

std::vector<Rgba> ReadTexture(const FrameHistory& history) {
  // Slices follow one another in the result, so texel i belongs to slice i / (width * height). The
  // cast comes first so that the product is formed in size_t.
  std::vector<Rgba> texels(static_cast<size_t>(history.width) * history.height * history.depth);
  glBindTexture(GL_TEXTURE_3D, history.texture);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_3D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glBindTexture(GL_TEXTURE_3D, 0);
  return texels;
}

GLint TextureParameter(GLuint texture, GLenum name) {
  GLint value = 0;
  glBindTexture(GL_TEXTURE_3D, texture);
  glGetTexParameteriv(GL_TEXTURE_3D, name, &value);
  glBindTexture(GL_TEXTURE_3D, 0);
  return value;
}

// A 640 × 480 picture in a 1024 × 512 texture; the unused part is red, so any
// of it in the history would show.
struct HostInput {
  // Red goes over the whole allocation first and the picture second; the other order would
  // overwrite the picture.
  explicit HostInput(Rgba picture) {
    std::vector<Rgba> red(1024 * 512, Rgba{255, 0, 0, 255});
    glBindTexture(GL_TEXTURE_2D, texture.Struct()->Handle);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1024, 512, GL_RGBA, GL_UNSIGNED_BYTE, red.data());
    texture.Fill(picture);
  }
  // The returned struct points at this object's pointer member, so the HostInput must stay alive
  // and in place until the capture is done.
  ProcessOpenGLStruct Frame(GLuint hostFbo) {
    pointer = texture.Struct();
    return {1, &pointer, hostFbo};
  }
  InputTexture texture{640, 480};
  FFGLTextureStruct* pointer = nullptr;
};

class FrameHistoryGl : public GlTest {
 protected:
  void TearDown() override { history.ReleaseHistory(); }
  FrameHistory history;
};

// The history is destroyed with its effect and deletes its framebuffers with
// the calls that made them: EXT's, or the core ones where CorePass made them.
TEST_F(FrameHistoryGl, ReleasesItselfWithTheCallsItsFramebuffersWereMadeWith) {
  CorePass core;
  ASSERT_TRUE(core.Create());
  for (FramebufferApi api : {FramebufferApi::kExt, FramebufferApi::kCore}) {
    const bool coreMade = api == FramebufferApi::kCore;
    SCOPED_TRACE(coreMade ? "core" : "EXT");
    // Declared outside the inner block so that it is still counting when made is destroyed. The
    // second pass expects ext to be 0 after the first reached 2, so the counts have to start
    // afresh with each object.
    CountDeletions count;
    GLuint texture = 0, framebuffer = 0;
    {
      FrameHistory made;
      ASSERT_TRUE(coreMade ? core.CreateHistory(made, 8, 8, 2, GL_NEAREST, 0)
                           : made.CreateHistory(8, 8, 2, GL_NEAREST, 0, true));
      texture = made.texture;
      framebuffer = made.framebuffer;
    }
    EXPECT_FALSE(glIsTexture(texture));
    EXPECT_FALSE(glIsFramebuffer(framebuffer));
    EXPECT_EQ(CountDeletions::core, coreMade ? 1 : 0);
    EXPECT_EQ(CountDeletions::ext, coreMade ? 0 : 2);  // with the box array's read framebuffer
  }
}

TEST_F(FrameHistoryGl, StartsTransparentBlackWithTheEffectsSettings) {
  ASSERT_TRUE(history.CreateHistory(512, 256, 128, GL_LINEAR, GL_MIRRORED_REPEAT));
  // Half of one slice among 128 is 1 / 256 = 0.00390625, the centre of slice 0. It is a power of
  // two, so an exact comparison holds.
  EXPECT_EQ(history.halfSlice, 0.00390625f);
  EXPECT_EQ(history.SliceCoordinate(0), 0.00390625f);
  EXPECT_EQ(history.writeIndex, 0);
  for (Rgba t : ReadTexture(history)) ASSERT_EQ((t.r | t.g | t.b | t.a), 0);
  EXPECT_EQ(TextureParameter(history.texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
  EXPECT_EQ(TextureParameter(history.texture, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
  EXPECT_EQ(TextureParameter(history.texture, GL_TEXTURE_WRAP_S), GL_MIRRORED_REPEAT);
  EXPECT_EQ(TextureParameter(history.texture, GL_TEXTURE_WRAP_T), GL_MIRRORED_REPEAT);
  // Depth repeats whatever mode was asked for S and T, since a delay reaching back past slice 0
  // gives a negative r that has to wrap.
  EXPECT_EQ(TextureParameter(history.texture, GL_TEXTURE_WRAP_R), GL_REPEAT);
  GLint format = 0;
  glBindTexture(GL_TEXTURE_3D, history.texture);
  glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  glBindTexture(GL_TEXTURE_3D, 0);
  EXPECT_EQ(format, GL_RGB5_A1);
}

TEST_F(FrameHistoryGl, CaptureFillsTheWriteSliceAndRestoresTheHost) {
  ASSERT_TRUE(history.CreateHistory(64, 32, 4, GL_NEAREST, GL_CLAMP));
  RenderTarget host(100, 100);
  HostInput input(FrameColour(5));
  history.writeIndex = 2;
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, host.Framebuffer());
  // These numbers match neither the host's 100 × 100 nor the history's 64 × 32, so finding them
  // afterwards shows that the capture put them back.
  glViewport(3, 4, 50, 60);
  ProcessOpenGLStruct frame = input.Frame(host.Framebuffer());
  history.CaptureInput(frame, true);

  GlState after = ReadGlState();
  EXPECT_EQ(after.framebuffer, static_cast<int>(host.Framebuffer()));
  EXPECT_EQ((std::vector<int>(after.viewport, after.viewport + 4)), (std::vector<int>{3, 4, 50, 60}));
  EXPECT_EQ(after.texture2D, 0);
  EXPECT_TRUE(after.texture2DEnabled);
  EXPECT_FALSE(after.depthTest);
  EXPECT_FALSE(after.blend);

  std::vector<Rgba> texels = ReadTexture(history);
  const size_t slice = 64 * 32;
  // A slice holds 64 * 32 = 2048 texels, so indices 4096 to 6143 divide to 2. The others are still
  // transparent black, for which FrameNumber gives -1.
  for (size_t i = 0; i < texels.size(); ++i) {
    int expected = i / slice == 2 ? 5 : -1;  // the whole slice, not just the picture's share of the texture
    ASSERT_EQ(FrameNumber(texels[i]), expected) << "texel " << i;
    ASSERT_EQ(texels[i].a, expected < 0 ? 0 : 255);
  }
}

TEST_F(FrameHistoryGl, WriteIndexWrapsAfterDepthAdvances) {
  ASSERT_TRUE(history.CreateHistory(8, 8, 128, GL_NEAREST, GL_CLAMP));
  for (int i = 0; i < 127; ++i) history.AdvanceWriteIndex();
  EXPECT_EQ(history.writeIndex, 127);
  history.AdvanceWriteIndex();
  EXPECT_EQ(history.writeIndex, 0);
  EXPECT_EQ(history.SliceCoordinate(0) - 1.0f / 128, -0.00390625f);  // the slice behind 0 is 127
}

// Draws the history over the whole of host with one r, as an effect's geometry
// samples it, and returns the frame numbers shown.
std::vector<int> SampleSlice(const FrameHistory& history, RenderTarget& host, float r) {
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, host.Framebuffer());
  glViewport(0, 0, host.Width(), host.Height());
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_TEXTURE_3D);
  glBindTexture(GL_TEXTURE_3D, history.texture);
  // Replace keeps the current colour from tinting the texels, which would spoil the frame numbers;
  // modulate, GL's default, is set again below.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glBegin(GL_QUADS);
  glTexCoord3f(0, 0, r), glVertex2f(-1, -1);
  glTexCoord3f(1, 0, r), glVertex2f(1, -1);
  glTexCoord3f(1, 1, r), glVertex2f(1, 1);
  glTexCoord3f(0, 1, r), glVertex2f(-1, 1);
  glEnd();
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glBindTexture(GL_TEXTURE_3D, 0);
  glDisable(GL_TEXTURE_3D);
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  std::vector<int> frames;
  for (Rgba p : host.Read()) frames.push_back(FrameNumber(p));
  return frames;
}

TEST_F(FrameHistoryGl, DelayCoordinatesWrapRoundTheRing) {
  ASSERT_TRUE(history.CreateHistory(8, 8, 128, GL_NEAREST, GL_CLAMP));
  RenderTarget host(4, 4);
  HostInput previous(FrameColour(7)), current(FrameColour(8));
  // Starting at the last slice puts frame 7 in slice 127 and, after the advance wraps to 0, frame
  // 8 in slice 0.
  history.writeIndex = 127;
  ProcessOpenGLStruct frame = previous.Frame(host.Framebuffer());
  history.CaptureInput(frame, false);
  history.AdvanceWriteIndex();
  frame = current.Frame(host.Framebuffer());
  history.CaptureInput(frame, false);

  const std::vector<int> shows7(16, 7), shows8(16, 8);
  // With writeIndex 0, one frame back is r = 1/256 − 1/128 < 0: slice 127.
  EXPECT_EQ(SampleSlice(history, host, history.SliceCoordinate(0) - 1.0f / 128), shows7);
  EXPECT_EQ(SampleSlice(history, host, history.SliceCoordinate(0)), shows8);
  EXPECT_EQ(SampleSlice(history, host, history.SliceCoordinate(0) + 1.0f), shows8);  // whole turns change nothing
  EXPECT_EQ(SampleSlice(history, host, history.SliceCoordinate(1)), std::vector<int>(16, -1));  // never written
}

TEST(TexCoordExtent, UsedPartOfTheTextureInDoublePrecision) {
  TexExtent e = TexCoordExtent({640, 480, 1024, 512, 0});
  EXPECT_EQ(e.s, 0.625);
  EXPECT_EQ(e.t, 0.9375);
  e = TexCoordExtent({1, 2, 3, 3, 0});
  EXPECT_EQ(e.s, 1.0 / 3.0);  // a quotient formed in float would differ
  EXPECT_EQ(e.t, 2.0 / 3.0);
}

TEST_F(FrameHistoryGl, BlitCaptureMatchesQuadCaptureAndLeavesHostFboBound) {
  ASSERT_TRUE(history.CreateHistory(64, 32, 2, GL_NEAREST, GL_CLAMP, /*withReadFramebuffer=*/true));
  RenderTarget host(16, 16);
  InputTexture gradient(100, 60);
  std::vector<Rgba> pixels;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 100; ++x) pixels.push_back({static_cast<uint8_t>(x * 255 / 99), static_cast<uint8_t>(y * 4), 128, 255});
  gradient.Upload(reinterpret_cast<const uint8_t*>(pixels.data()));
  FFGLTextureStruct* pointer = gradient.Struct();
  ProcessOpenGLStruct frame{1, &pointer, host.Framebuffer()};

  history.CaptureInput(frame, false);
  // The quad's result is in slice 0, so moving to slice 1 keeps it for comparison with the blit's.
  history.writeIndex = 1;
  history.BlitInput(frame);
  EXPECT_EQ(ReadGlState().framebuffer, static_cast<int>(host.Framebuffer()));

  std::vector<Rgba> texels = ReadTexture(history);
  const size_t slice = 64 * 32;
  // Both captures shrink 100 × 60 to 64 × 32 and may pick different source texels, so red and
  // green may be one level apart: 255 / 31 is about 8.2, which is 8 or 9 in bytes. Blue is
  // constant across the picture and has to match exactly.
  for (size_t i = 0; i < slice; ++i) {
    const Rgba quad = texels[i], blit = texels[slice + i];
    ASSERT_LE(std::abs(quad.r - blit.r), 9) << i;  // one 5-bit step
    ASSERT_LE(std::abs(quad.g - blit.g), 9) << i;
    ASSERT_EQ(quad.b, blit.b);
  }
}

TEST_F(FrameHistoryGl, WithoutTheBlitEntryPointTheBoxCaptureFallsBackToTheQuad) {
  ASSERT_TRUE(history.CreateHistory(64, 32, 1, GL_NEAREST, GL_CLAMP, true));
  RenderTarget host(16, 16);
  HostInput input(FrameColour(9));
  ProcessOpenGLStruct frame = input.Frame(host.Framebuffer());
  // GLEW's pointer is shared by the whole process, so it is put back right after the call, before
  // the checks. The history was made while it was still set, so only the capture meets the missing
  // function.
  auto blit = __glewBlitFramebufferEXT;
  __glewBlitFramebufferEXT = nullptr;
  history.BlitInput(frame);
  __glewBlitFramebufferEXT = blit;
  EXPECT_EQ(ReadGlState().framebuffer, static_cast<int>(host.Framebuffer()));
  for (Rgba t : ReadTexture(history)) ASSERT_EQ(FrameNumber(t), 9);
}

// 2^20 × 2^20 × 2^12 is 2^52 texels, far more than GL can allocate. TearDown then releases a
// history whose creation failed, which has to work too.
TEST_F(FrameHistoryGl, RefusesWhenTheZeroImageCannotBeAllocated) {
  EXPECT_FALSE(history.CreateHistory(1 << 20, 1 << 20, 1 << 12, GL_NEAREST, GL_CLAMP));
}

}  // namespace
