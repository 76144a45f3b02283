#include "Projection.h"

#include <GL/glew.h>

namespace {
constexpr double kFar = 50000000.0;

template <class M>
double LoadFrustum(M&& m, double halfWidth, float zoom, double far) {
  double near = NearPlane(zoom);
  m.LoadIdentity();
  // A frustum GL would reject (a "Fov" below zero puts the near plane behind the
  // eye; a far plane through a centre behind it) is never sent: the identity
  // stays, as GL would leave it, and no error is left pending for the host.
  if (near > 0.0 && far > 0.0 && near != far) m.Frustum(-halfWidth, halfWidth, -5.0, 5.0, near, far);
  return near;
}
}  // namespace

double NearPlane(float zoom) {
  return 5.0 * SignedSquare(3.0 * static_cast<double>(zoom), 1.0) + 5.0 + static_cast<double>(0.1f);
}

double SetProjection(float zoom) { return LoadFrustum(GlMatrix(GL_PROJECTION), 5.0, zoom, kFar); }

double SetProjectionAspect(float zoom, float aspect) {
  return LoadFrustum(GlMatrix(GL_PROJECTION), 5.0 * static_cast<double>(aspect), zoom, kFar);
}

double SetProjectionFar(float zoom, float far) {
  double near = LoadFrustum(GlMatrix(GL_PROJECTION), 5.0, zoom, static_cast<double>(far));
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  return near;
}

Matrix4 ProjectionMatrix(float zoom) {
  Matrix4 m;
  LoadFrustum(m, 5.0, zoom, kFar);
  return m;
}

Matrix4 ProjectionMatrixAspect(float zoom, float aspect) {
  Matrix4 m;
  LoadFrustum(m, 5.0 * static_cast<double>(aspect), zoom, kFar);
  return m;
}

Matrix4 ProjectionMatrixFar(float zoom, float far) {
  Matrix4 m;
  LoadFrustum(m, 5.0, zoom, static_cast<double>(far));
  return m;
}
