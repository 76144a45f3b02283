// The host's reset before every plugin call, after a plugin that leaves
// OpenGL changed: everything a next plugin could draw wrongly with is back at
// OpenGL's defaults, and the host's framebuffer and viewport stay bound.
#include "GlTest.h"
#include "core/GlDefaults.h"

namespace {

class GlDefaults : public GlTest {};

TEST_F(GlDefaults, PutsBackWhatALitteringPluginLeft) {
  Plugin plugin(PluginPath("QZNaiveCopy"));
  Instance copy(plugin, 32, 32);
  ASSERT_EQ(copy.Set("Litter", 1.0f), FF_SUCCESS);
  InputTexture input(32, 32);
  RenderTarget target(32, 32);
  const int viewport[4] = {2, 3, 20, 25};
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, target.Framebuffer());
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  FFGLTextureStruct* inputs[] = {input.Struct()};
  ProcessOpenGLStruct frame{1, inputs, target.Framebuffer()};
  ASSERT_EQ(copy.ProcessRaw(&frame), FF_SUCCESS);
  GLboolean mask[4] = {};
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  ASSERT_FALSE(mask[1]) << "the plugin no longer litters";

  ResetGlDefaults();
  ExpectDefaultGlState(target.Framebuffer(), viewport);
  // What the shared check does not read.
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  EXPECT_TRUE(mask[0] && mask[1] && mask[2] && mask[3]);
  GLboolean depthMask = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
  EXPECT_TRUE(depthMask);
  struct Integer {
    GLenum name;
    GLint value;
  } integers[] = {{GL_DEPTH_FUNC, GL_LESS}, {GL_CULL_FACE_MODE, GL_BACK}, {GL_PACK_ALIGNMENT, 4},
                  {GL_UNPACK_ALIGNMENT, 4}, {GL_ACTIVE_TEXTURE, GL_TEXTURE0}};
  for (const Integer& i : integers) {
    GLint value = 0;
    glGetIntegerv(i.name, &value);
    EXPECT_EQ(value, i.value) << std::hex << i.name;
  }
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
  float colour[4] = {}, clear[4] = {};
  glGetFloatv(GL_CURRENT_COLOR, colour);
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_EQ(std::vector<float>(colour, colour + 4), std::vector<float>(4, 1.0f));
  EXPECT_EQ(std::vector<float>(clear, clear + 4), std::vector<float>(4, 0.0f));
  glActiveTexture(GL_TEXTURE1);
  float matrix[16];
  glGetFloatv(GL_TEXTURE_MATRIX, matrix);
  glActiveTexture(GL_TEXTURE0);
  EXPECT_EQ(matrix[0], 1.0f) << "texture unit 1's matrix";
  glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

}  // namespace
