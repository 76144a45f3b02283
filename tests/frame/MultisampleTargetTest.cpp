/*
 * Checks a multisampled framebuffer with colour and depth renderbuffers, from allocation to
 * release, by asking GL about the objects behind its names. EnsureSize makes or remakes the
 * storage, BeginRender directs drawing to it, and ResolveInto copies the result to the host's
 * framebuffer, so they are called in that order. Some tests swap GLEW's function pointers, which
 * the whole process shares, to count calls or to hide a function, and put them back before they
 * end.
 */
#include "CountDeletions.h"
#include "GlTest.h"
#include "MultisampleTarget.h"

namespace {

GLint RenderbufferParameter(GLuint renderbuffer, GLenum name) {
  GLint value = 0;
  glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, renderbuffer);
  glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, name, &value);
  return value;
}

int deletions = 0;
// Counts calls, however many names each one passes, and deletes nothing in GL, so a target that
// owns objects must not be released while this is installed.
void CountFramebufferDeletes(GLsizei, const GLuint*) { ++deletions; }
void CountRenderbufferDeletes(GLsizei, const GLuint*) { ++deletions; }

class MultisampleTargetGl : public GlTest {
 protected:
  MultisampleTarget target;
};

TEST_F(MultisampleTargetGl, AllocatesTheInputSizeOnceAndFollowsSizeChanges) {
  target.EnsureSize(640, 480);
  ASSERT_NE(target.framebuffer, 0u);
  EXPECT_EQ(RenderbufferParameter(target.colorRenderbuffer, GL_RENDERBUFFER_WIDTH_EXT), 640);
  EXPECT_EQ(RenderbufferParameter(target.colorRenderbuffer, GL_RENDERBUFFER_HEIGHT_EXT), 480);
  EXPECT_EQ(RenderbufferParameter(target.colorRenderbuffer, GL_RENDERBUFFER_SAMPLES_EXT), 4);
  EXPECT_EQ(RenderbufferParameter(target.colorRenderbuffer, GL_RENDERBUFFER_INTERNAL_FORMAT_EXT), GL_RGBA8);
  EXPECT_EQ(RenderbufferParameter(target.depthRenderbuffer, GL_RENDERBUFFER_WIDTH_EXT), 640);

  const GLuint framebuffer = target.framebuffer, color = target.colorRenderbuffer, depth = target.depthRenderbuffer;
  // A second call with the same size has to leave the objects alone, so the names stay the same.
  target.EnsureSize(640, 480);
  EXPECT_EQ(target.framebuffer, framebuffer);
  EXPECT_EQ(target.colorRenderbuffer, color);
  EXPECT_TRUE(glIsFramebufferEXT(framebuffer));

  target.EnsureSize(320, 240);
  // The old objects are deleted, not leaked: an old name lives on only when the
  // driver handed it out again for the new allocation.
  EXPECT_EQ(glIsFramebufferEXT(framebuffer), target.framebuffer == framebuffer);
  // Colour and depth renderbuffers draw their names from one pool, so an old name may come back in
  // either role.
  EXPECT_EQ(glIsRenderbufferEXT(color), target.colorRenderbuffer == color || target.depthRenderbuffer == color);
  EXPECT_EQ(glIsRenderbufferEXT(depth), target.colorRenderbuffer == depth || target.depthRenderbuffer == depth);
  EXPECT_EQ(target.width, 320);
  EXPECT_EQ(RenderbufferParameter(target.colorRenderbuffer, GL_RENDERBUFFER_WIDTH_EXT), 320);
  EXPECT_EQ(RenderbufferParameter(target.depthRenderbuffer, GL_RENDERBUFFER_HEIGHT_EXT), 240);
}

TEST_F(MultisampleTargetGl, ResolvesIntoTheHostsViewportAndLeavesTheHostBound) {
  RenderTarget host(640, 480);
  // Outside the resolved rectangle green has to be 0, which can be expected only if the host
  // starts out cleared.
  host.Clear();
  target.EnsureSize(320, 240);
  target.BeginRender();
  GlState during = ReadGlState();
  EXPECT_EQ(during.framebuffer, static_cast<int>(target.framebuffer));
  EXPECT_EQ(during.viewport[2], 320);
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Puts GL's default clear colour back, so that later clears don't turn green.
  glClearColor(0, 0, 0, 0);
  target.ResolveInto(host.Framebuffer(), 100, 50);
  EXPECT_EQ(ReadGlState().framebuffer, static_cast<int>(host.Framebuffer()));
  const std::vector<Rgba> pixels = host.Read();
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      // The 320 × 240 target lands at (100, 50), so it covers x from 100 to 419 and y from 50 to
      // 289.
      const bool inside = x >= 100 && x < 420 && y >= 50 && y < 290;
      ASSERT_EQ(pixels[y * 640 + x].g, inside ? 255 : 0) << x << "," << y;
    }
}

TEST_F(MultisampleTargetGl, ReleaseDeletesOnlyWhatExists) {
  auto framebuffers = __glewDeleteFramebuffersEXT;
  auto renderbuffers = __glewDeleteRenderbuffersEXT;
  __glewDeleteFramebuffersEXT = CountFramebufferDeletes;
  __glewDeleteRenderbuffersEXT = CountRenderbufferDeletes;
  deletions = 0;
  {
    // The block ends before the count is read, so deletions by the destructor are counted along
    // with those of the explicit release.
    MultisampleTarget never;  // as in a prototype instance, which has no context
    never.ReleaseTarget();
  }
  const int neverDeleted = deletions;
  __glewDeleteFramebuffersEXT = framebuffers;
  __glewDeleteRenderbuffersEXT = renderbuffers;
  EXPECT_EQ(neverDeleted, 0);

  target.EnsureSize(8, 8);
  const GLuint framebuffer = target.framebuffer, color = target.colorRenderbuffer, depth = target.depthRenderbuffer;
  target.ReleaseTarget();
  EXPECT_EQ(target.framebuffer, 0u);
  EXPECT_FALSE(glIsFramebufferEXT(framebuffer));
  EXPECT_FALSE(glIsRenderbufferEXT(color));
  EXPECT_FALSE(glIsRenderbufferEXT(depth));
  EXPECT_EQ(target.width, 8);  // the last size is kept
}

// The target is destroyed with its effect and deletes what it made with the
// calls it made it with: EXT's in the 1.5 forms, the core ones in the 2.1 forms.
TEST_F(MultisampleTargetGl, ReleasesItselfWithTheCallsItWasMadeWith) {
  for (FramebufferApi api : {FramebufferApi::kExt, FramebufferApi::kCore}) {
    const bool core = api == FramebufferApi::kCore;
    SCOPED_TRACE(core ? "core" : "EXT");
    CountDeletions count;
    GLuint framebuffer = 0, color = 0;
    {
      MultisampleTarget made;
      made.EnsureSize(8, 8, api);
      framebuffer = made.framebuffer;
      color = made.colorRenderbuffer;
      // Shows that the object existed, so that the false result after the block means deletion and
      // not a name that was never used.
      EXPECT_TRUE(glIsFramebuffer(framebuffer));
    }
    EXPECT_FALSE(glIsFramebuffer(framebuffer));
    EXPECT_FALSE(glIsRenderbuffer(color));
    EXPECT_EQ(CountDeletions::core, core ? 3 : 0);  // the framebuffer and its two renderbuffers
    EXPECT_EQ(CountDeletions::ext, core ? 0 : 3);
  }
}

TEST_F(MultisampleTargetGl, UsableOnlyWithMultisampleStorageAndBlit) {
  EXPECT_TRUE(MultisampleTarget::Usable());
  auto blit = __glewBlitFramebufferEXT;
  __glewBlitFramebufferEXT = nullptr;
  // An EXPECT lets the test run on after a failure, so the pointer is restored either way; an
  // ASSERT would return and leave it null for later tests.
  EXPECT_FALSE(MultisampleTarget::Usable());
  __glewBlitFramebufferEXT = blit;
}

// Its owner needs no destructor: the target deletes its objects when destroyed.
TEST_F(MultisampleTargetGl, DestructionDeletesTheObjects) {
  // The names are kept outside the block because the target is gone when they are looked up.
  GLuint framebuffer = 0, color = 0, depth = 0;
  {
    MultisampleTarget drawn;
    drawn.EnsureSize(8, 8);
    framebuffer = drawn.framebuffer, color = drawn.colorRenderbuffer, depth = drawn.depthRenderbuffer;
    ASSERT_TRUE(glIsFramebufferEXT(framebuffer));
  }
  EXPECT_FALSE(glIsFramebufferEXT(framebuffer));
  EXPECT_FALSE(glIsRenderbufferEXT(color));
  EXPECT_FALSE(glIsRenderbufferEXT(depth));
}

}  // namespace
