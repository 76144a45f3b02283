// The CPU matrices against what the compatibility profile's own matrix stack
// builds from the same calls.
#include <cmath>
#include <functional>

#include "GlTest.h"
#include "Matrix.h"
#include "Projection.h"

namespace {

std::array<double, 16> Read(GLenum which) {
  std::array<double, 16> m;
  glGetDoublev(which, m.data());
  return m;
}

// GL's stack holds single precision: the twins agree to float rounding.
void ExpectSameMatrix(const std::array<double, 16>& gl, const Matrix4& cpu) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(gl[i], cpu[i], 2e-6 * std::max(1.0, std::abs(cpu[i]))) << "element " << i;
}

// One sequence of calls, written once over either matrix type.
struct Sequence {
  const char* name;
  std::function<void(Matrix4&)> cpu;
  std::function<void(GlMatrix&)> gl;
};

template <class F>
Sequence Both(const char* name, F calls) {
  return {name, [calls](Matrix4& m) { calls(m); }, [calls](GlMatrix& m) { calls(m); }};
}

class MatrixGl : public GlTest {};

TEST_F(MatrixGl, EveryCallBuildsWhatTheFixedFunctionStackBuilds) {
  const double other[16] = {1, 2, 0, 0, -1, 0.5, 3, 0, 0.25, 0, 1, 0, 7, -8, 9, 1};
  const Sequence sequences[] = {
      Both("identity", [](auto& m) { m.LoadIdentity(); }),
      Both("translate", [](auto& m) { m.LoadIdentity(); m.Translate(1.5f, -200.0f, 0.0013333f); }),
      Both("rotations about each axis",
           [](auto& m) { m.LoadIdentity(); m.Rotate(-37.5f, 1, 0, 0); m.Rotate(123.0f, 0, 1, 0); m.Rotate(-179.9f, 0, 0, 1); }),
      Both("rotation about an axis that is not unit",
           [](auto& m) { m.LoadIdentity(); m.Rotate(61.0f, 1, 2, -3); }),
      Both("scale then translate", [](auto& m) { m.LoadIdentity(); m.Scale(2.5f, 0.4f, -1.0f); m.Translate(3, 4, 5); }),
      Both("multiply", [&other](auto& m) { m.LoadIdentity(); m.Rotate(10, 0, 0, 1); m.MultMatrix(other); }),
      Both("frustum then a modelview's calls",
           [](auto& m) { m.LoadIdentity(); m.Frustum(-10, 10, -5, 5, 6.35, 50000000); m.Translate(0, 0, -300);
                          m.Rotate(45, 0, 1, 0); m.Scale(1, 2, 3); }),
  };
  for (const Sequence& s : sequences) {
    SCOPED_TRACE(s.name);
    GlMatrix gl(GL_MODELVIEW);
    s.gl(gl);
    Matrix4 cpu;
    cpu.Rotate(90, 0, 0, 1);  // whatever was there before: every sequence starts with LoadIdentity
    s.cpu(cpu);
    ExpectSameMatrix(Read(GL_MODELVIEW_MATRIX), cpu);
  }
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

TEST_F(MatrixGl, ProjectionTwinsGiveTheMatricesTheHelpersLoad) {
  for (float zoom : {0.0f, 0.25f, 0.5f, 1.0f, -0.2f}) {
    SCOPED_TRACE(zoom);
    SetProjection(zoom);
    ExpectSameMatrix(Read(GL_PROJECTION_MATRIX), ProjectionMatrix(zoom));
    SetProjectionAspect(zoom, 1.7777778f);
    ExpectSameMatrix(Read(GL_PROJECTION_MATRIX), ProjectionMatrixAspect(zoom, 1.7777778f));
    SetProjectionFar(zoom, 1000.0f);
    ExpectSameMatrix(Read(GL_PROJECTION_MATRIX), ProjectionMatrixFar(zoom, 1000.0f));
  }
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
}

TEST(Matrix, RotatesAPointAsGlDoes) {
  // A quarter turn about Z takes the X axis to the Y axis; the translation of
  // a later call moves along the turned axes.
  Matrix4 m;
  m.Rotate(90, 0, 0, 1);
  m.Translate(2, 0, 0);
  EXPECT_NEAR(m[0], 0, 1e-15);
  EXPECT_NEAR(m[1], 1, 1e-15);
  EXPECT_NEAR(m[12], 0, 1e-15);
  EXPECT_NEAR(m[13], 2, 1e-15);
  const Matrix4 unchanged = m;
  m.Rotate(30, 0, 0, 0);  // a zero axis changes nothing
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], unchanged[i]);
}

}  // namespace
