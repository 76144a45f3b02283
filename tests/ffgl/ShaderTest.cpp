// The kit's extension table and GLSL program wrapper on the real Mesa context.
#include "FFGLShader.h"
#include "GlTest.h"

namespace {

// Both attributes and the uniform feed gl_Position, and the fragment stage samples its texture.
// The linker may drop unused ones, and their locations would then be -1.
const char* const kVertex =
    "attribute float first;\n"
    "attribute vec2 second;\n"
    "uniform float scale;\n"
    "void main() { gl_Position = vec4(second * first * scale, 0.0, 1.0); }\n";
const char* const kFragment = "uniform sampler2D inputTexture;\n"
                              "void main() { gl_FragColor = texture2D(inputTexture, vec2(0.5)); }\n";

class ShaderGl : public GlTest {
 protected:
  // The table is filled before the shader gets its address. It is declared before the shader, so
  // it is also destroyed after it.
  void SetUp() override {
    extensions.Initialize();
    shader.SetExtensions(&extensions);
  }
  // Runs after every test, including those that compiled nothing or have already freed the
  // program, so FreeGLResources has to accept repeated calls.
  void TearDown() override { shader.FreeGLResources(); }
  FFGLExtensions extensions;
  FFGLShader shader;
};

TEST_F(ShaderGl, ExtensionTableResolvesTheGroupsTheEffectsNeed) {
  EXPECT_TRUE(extensions.multitexture);
  EXPECT_TRUE(extensions.shaderObjects);
  FFGLExtensions cleared;
  EXPECT_FALSE(cleared.multitexture || cleared.shaderObjects);
  EXPECT_EQ(cleared.UseProgram, nullptr);
}

TEST_F(ShaderGl, AttributesAreBoundInRegistrationOrderFromOne) {
  // Registration comes before Compile because GL applies attribute bindings only when a program is
  // linked.
  EXPECT_EQ(shader.RegisterAttribute("first"), 1);
  EXPECT_EQ(shader.RegisterAttribute("second"), 2);
  GLuint program = shader.Compile(kVertex, kFragment);
  ASSERT_NE(program, 0u);
  EXPECT_EQ(glGetAttribLocation(program, "first"), 1);
  EXPECT_EQ(glGetAttribLocation(program, "second"), 2);

  shader.BindShader();
  EXPECT_EQ(ReadGlState().program, static_cast<int>(program));
  EXPECT_EQ(shader.FindUniform("scale"), glGetUniformLocation(program, "scale"));
  EXPECT_GE(shader.FindUniform("inputTexture"), 0);
  EXPECT_EQ(shader.FindUniform("missing"), -1);
  // Unbinding has to precede the release below: GL only marks a program for deletion while it is
  // current, and glIsProgram would still answer true.
  shader.UnbindShader();
  EXPECT_EQ(ReadGlState().program, 0);

  shader.FreeGLResources();
  EXPECT_FALSE(glIsProgram(program));
}

TEST_F(ShaderGl, AFailedCompileAnswersZeroIsReportedAndLeavesNothingToBind) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(shader.Compile(kVertex, "void main() { gl_FragColor = undefinedName; }\n"), 0u);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Fragment shader did not compile"), std::string::npos);
  // Binding after a failed compile must leave program 0 current, not a half-built one.
  shader.BindShader();
  EXPECT_EQ(ReadGlState().program, 0);
  EXPECT_EQ(shader.FindUniform("inputTexture"), -1);
}

TEST_F(ShaderGl, AProgramThatDoesNotLinkIsDeleted) {
  testing::internal::CaptureStderr();
  // Both stages compile, but the fragment stage calls a function no stage defines.
  EXPECT_EQ(shader.Compile(kVertex, "vec4 missing();\nvoid main() { gl_FragColor = missing(); }\n"), 0u);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Program did not link"), std::string::npos);
  shader.BindShader();
  EXPECT_EQ(ReadGlState().program, 0);
}

TEST(ShaderLimits, TheEleventhAttributeIsRefused) {
  FFGLShader shader;
  // The same name is accepted each time, so the limit counts registrations and not distinct names.
  // No GL context is needed for this.
  for (GLint i = 1; i <= FFGLShader::kMaxAttributes; ++i) EXPECT_EQ(shader.RegisterAttribute("a"), i);
  EXPECT_EQ(shader.RegisterAttribute("a"), -1);
}

}  // namespace
