/*
 * Draws the same grid of points twice through a CoreVideoPass, as point sprites and then as fast
 * squares, and requires the two pictures to match byte for byte. The fixture builds the program
 * and vertex array once, and each draw clears and reuses one target. The viewport and sprite state
 * are checked only after the pass has gone out of scope, since its end is what restores them.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "CorePass.h"
#include "GlTest.h"

namespace {

// 256 points, one for each 1/256-pixel step of a centre's position within its
// pixel (x and y stepping differently), 64 pixels apart on a 1024 × 1024 target.
constexpr int kSide = 1024, kSpacing = 64, kGrid = kSide / kSpacing;

// Maps window pixels to clip space: 0 becomes -1 and 1024 becomes 1. The 512 is half of kSide and
// must change with it.
const char* const kVertex = R"(#version 410
layout(location = 0) in vec2 window;
void main() { gl_Position = vec4(window / 512.0 - 1.0, 0.0, 1.0); })";
const char* const kFragment = R"(#version 410
out vec4 colour;
void main() { colour = vec4(1.0); })";

GLuint BuildProgram() {
  const GLuint program = glCreateProgram();
  for (const auto& [stage, source] : {std::pair{GL_VERTEX_SHADER, kVertex}, std::pair{GL_FRAGMENT_SHADER, kFragment}}) {
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    glAttachShader(program, shader);
    // An attached shader is only marked for deletion, so it lives until the program is deleted.
    glDeleteShader(shader);
  }
  glLinkProgram(program);
  return program;
}

std::vector<float> PointCentres() {
  std::vector<float> centres;
  for (int k = 0; k < kGrid * kGrid; ++k) {
    // For k = 17, x is 96 + 17/256 and y is 96 + 117/256, as 17 · 37 = 629 leaves 117. Because 37
    // is odd, y also takes each of the 256 fractions once.
    centres.push_back(static_cast<float>(kSpacing * (k % kGrid) + kSpacing / 2) + k / 256.0f);
    centres.push_back(static_cast<float>(kSpacing * (k / kGrid) + kSpacing / 2) + (k * 37 % 256) / 256.0f);
  }
  return centres;
}

class CorePassGl : public GlTest {
 protected:
  CorePassGl() {
    core.Create();
    program = BuildProgram();
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const std::vector<float> centres = PointCentres();
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(centres.size() * sizeof(float)), centres.data(),
                 GL_STATIC_DRAW);
    // The vertex array records the buffer bound at this call, so unbinding it afterwards does no
    // harm.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(0);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  }
  ~CorePassGl() override {
    glDeleteBuffers(1, &buffer);
    glDeleteVertexArrays(1, &vertexArray);
    glDeleteProgram(program);
  }

  // The points of one size drawn in a pass, as sprites or as fast squares;
  // whether sprites were on while they were drawn.
  std::vector<Rgba> Draw(float size, bool fastSquares, bool* sprites) {
    target.Clear();
    ProcessOpenGLStruct frame{};
    frame.HostFBO = target.Framebuffer();
    {
      CoreVideoPass pass(core, frame, PassSetup{});
      if (fastSquares) pass.FastSquarePoints();
      *sprites = glIsEnabled(GL_POINT_SPRITE);
      glUseProgram(program);
      glBindVertexArray(vertexArray);
      glPointSize(size);
      glDrawArrays(GL_POINTS, 0, kGrid * kGrid);
    }
    // The host's viewport again, to the fraction, and sprites off as they were.
    float viewport[4] = {};
    glGetFloatv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<float>(viewport, viewport + 4), (std::vector<float>{0, 0, kSide, kSide}));
    EXPECT_FALSE(glIsEnabled(GL_POINT_SPRITE));
    return target.Read();
  }

  RenderTarget target{kSide, kSide};
  CorePass core;
  GLuint program = 0, vertexArray = 0, buffer = 0;
};

TEST_F(CorePassGl, FastSquarePointsCoverExactlyThePixelsSpritesCover) {
  for (float size : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 16.0f, 33.0f}) {
    SCOPED_TRACE(size);
    // Both flags start opposite to the expected values, so a flag left unwritten fails the test.
    bool sprites = false, squaresAsSprites = true;
    const std::vector<Rgba> asSprites = Draw(size, false, &sprites);
    const std::vector<Rgba> asSquares = Draw(size, true, &squaresAsSprites);
    EXPECT_TRUE(sprites);
    EXPECT_FALSE(squaresAsSprites);
    // Even 33-pixel points stay inside their 64-pixel cells, so none overlap; size 3 needs at
    // least 9 · 256 = 2304 lit pixels.
    const size_t lit = std::count_if(asSprites.begin(), asSprites.end(), [](Rgba p) { return p.r == 255; });
    EXPECT_GE(lit, static_cast<size_t>(size * size) * kGrid * kGrid);  // every point drawn whole
    EXPECT_EQ(0, memcmp(asSprites.data(), asSquares.data(), asSprites.size() * sizeof(Rgba)));
  }
}

}  // namespace
