/*
 * Checks the projection matrix that OpenGL holds after each SetProjection variant against one
 * worked out here from glFrustum's formula. The fixture first selects the texture mode and fills
 * the modelview with an odd matrix, so a mode or modelview checked afterwards must come from the
 * call itself. Frustum gives the expected matrix, Read fetches the actual one and ExpectNear
 * compares them, while the returned near distances are compared exactly.
 */
#include <array>

#include "GlTest.h"
#include "Projection.h"

namespace {

using Matrix = std::array<float, 16>;

Matrix Read(GLenum which) {
  Matrix m;
  glGetFloatv(which, m.data());
  return m;
}

// The matrix glFrustum(l, r, b, t, n, f) multiplies by, column-major.
Matrix Frustum(double l, double r, double b, double t, double n, double f) {
  Matrix m{};
  m[0] = static_cast<float>(2 * n / (r - l));
  m[5] = static_cast<float>(2 * n / (t - b));
  m[8] = static_cast<float>((r + l) / (r - l));
  m[9] = static_cast<float>((t + b) / (t - b));
  m[10] = static_cast<float>(-(f + n) / (f - n));
  m[11] = -1;
  m[14] = static_cast<float>(-2 * f * n / (f - n));
  return m;
}

void ExpectNear(const Matrix& actual, const Matrix& expected) {
  // The tolerance is relative above 1 and absolute below it: an entry of -12.7 may be off by
  // 1.27e-5, a zero by 1e-6.
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-6 * std::max(1.0f, std::abs(expected[i]))) << i;
}

class ProjectionGl : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(Frustum(1, 2, 3, 4, 5, 6).data());  // anything but the identity
    glMatrixMode(GL_TEXTURE);
  }
};

TEST_F(ProjectionGl, SetProjectionLoadsTheFrustumAndKeepsProjectionSelected) {
  // The trailing digits are those of 0.1f widened to double; a result rounded to float would fail
  // this exact comparison.
  EXPECT_EQ(SetProjection(0.5f), 6.350000001490116);
  ExpectNear(Read(GL_PROJECTION_MATRIX), Frustum(-5, 5, -5, 5, 6.350000001490116, 50000000));
  EXPECT_EQ(ReadGlState().matrixMode, GL_PROJECTION);
  EXPECT_EQ(SetProjection(0.0f), 0.10000000149011612);
}

TEST_F(ProjectionGl, SetProjectionAspectWidensTheSides) {
  EXPECT_EQ(SetProjectionAspect(0.5f, 2.0f), 6.350000001490116);
  // Doubling the width halves the x scale only: 12.7 / 20 = 0.635 against 12.7 / 10 = 1.27 for y.
  ExpectNear(Read(GL_PROJECTION_MATRIX), Frustum(-10, 10, -5, 5, 6.350000001490116, 50000000));
  EXPECT_EQ(ReadGlState().matrixMode, GL_PROJECTION);
}

TEST_F(ProjectionGl, SetProjectionFarUsesTheGivenFarPlaneAndResetsTheModelview) {
  EXPECT_EQ(SetProjectionFar(1.0f, 1000.0f), 25.100000001490116);
  ExpectNear(Read(GL_PROJECTION_MATRIX), Frustum(-5, 5, -5, 5, 25.100000001490116, 1000));
  EXPECT_EQ(ReadGlState().matrixMode, GL_MODELVIEW);
  ExpectNear(Read(GL_MODELVIEW_MATRIX), Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
}

TEST_F(ProjectionGl, AFrustumGLWouldRejectLeavesTheIdentityAndNoError) {
  // glGetError hands back one recorded error per call, so older ones are drained before the checks
  // below.
  while (glGetError() != GL_NO_ERROR) {
  }
  const Matrix identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  struct Case {
    const char* what;
    double (*load)();
  } cases[] = {
      {"near plane behind the eye", [] { return SetProjection(-0.01f); }},
      {"far plane behind the eye", [] { return SetProjectionFar(0.5f, -3.0f); }},
      {"far plane at the eye", [] { return SetProjectionFar(0.5f, 0.0f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    glMatrixMode(GL_PROJECTION);
    // Reloaded for each case, so that the identity cannot be left over from the case before.
    glLoadMatrixf(Frustum(1, 2, 3, 4, 5, 6).data());
    c.load();
    ExpectNear(Read(GL_PROJECTION_MATRIX), identity);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

}  // namespace
