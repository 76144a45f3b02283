#include "Projection.h"

#include <GL/glew.h>

namespace {
constexpr double kFar = 50000000.0;

double LoadFrustum(double halfWidth, float zoom, double far) {
  double near = NearPlane(zoom);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-halfWidth, halfWidth, -5.0, 5.0, near, far);
  return near;
}
}  // namespace

double NearPlane(float zoom) {
  return 5.0 * SignedSquare(3.0 * static_cast<double>(zoom), 1.0) + 5.0 + static_cast<double>(0.1f);
}

double SetProjection(float zoom) { return LoadFrustum(5.0, zoom, kFar); }

double SetProjectionAspect(float zoom, float aspect) { return LoadFrustum(5.0 * static_cast<double>(aspect), zoom, kFar); }

double SetProjectionFar(float zoom, float far) {
  double near = LoadFrustum(5.0, zoom, static_cast<double>(far));
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  return near;
}
