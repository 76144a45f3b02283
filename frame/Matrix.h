// Matrix.h — the matrices OpenGL's fixed-function calls build, on the CPU.
//
// Matrix4 answers LoadIdentity, MultMatrix, Frustum, Translate, Rotate and Scale
// as glLoadIdentity, glMultMatrixd, glFrustum, glTranslatef, glRotatef and
// glScalef do: each call multiplies the matrix on the right, here in double
// precision, stored column-major as GL stores it. GlMatrix forwards the same
// calls to the current fixed-function stack. A transform written once over
// either type gives the 1.5 pass its GL calls and the core-profile pass the
// matrix it uploads as a uniform:
//
//   template <class M> void Modelview(M& m) { m.LoadIdentity(); m.Rotate(30.0f, 0, 0, 1); m.Translate(0, 0, -5.0f); }
//   GlMatrix gl(GL_MODELVIEW); Modelview(gl);                  // glLoadIdentity, glRotatef, glTranslatef
//   Matrix4 m; Modelview(m); glUniformMatrix4fv(u, 1, GL_FALSE, m.Floats().data());
#pragma once

#include <GL/glew.h>

#include <array>

class Matrix4 {
 public:
  Matrix4() { LoadIdentity(); }

  void LoadIdentity();
  void MultMatrix(const double other[16]);
  void Frustum(double left, double right, double bottom, double top, double zNear, double zFar);
  void Translate(float x, float y, float z);
  // Degrees about the axis (x, y, z), normalised as GL normalises it.
  void Rotate(float degrees, float x, float y, float z);
  void Scale(float x, float y, float z);

  const double* Values() const { return m.data(); }
  double operator[](int i) const { return m[i]; }
  // Single precision, column-major, for glUniformMatrix4fv.
  std::array<float, 16> Floats() const;
  // this·other.
  Matrix4 operator*(const Matrix4& other) const;

 private:
  std::array<double, 16> m;
};

// The same calls on the current context's matrix stack of the given mode.
class GlMatrix {
 public:
  explicit GlMatrix(GLenum mode) { glMatrixMode(mode); }
  void LoadIdentity() { glLoadIdentity(); }
  void MultMatrix(const double other[16]) { glMultMatrixd(other); }
  void Frustum(double left, double right, double bottom, double top, double zNear, double zFar) {
    glFrustum(left, right, bottom, top, zNear, zFar);
  }
  void Translate(float x, float y, float z) { glTranslatef(x, y, z); }
  void Rotate(float degrees, float x, float y, float z) { glRotatef(degrees, x, y, z); }
  void Scale(float x, float y, float z) { glScalef(x, y, z); }
};
