/*
 * Builds the matrix that turns the grid about a pivot point: move the pivot to the origin, rotate,
 * move back. Each helper multiplies its step onto the right of m, so the step written last acts
 * first on a point. The work is done in double and narrowed once at the end.
 */
#include "GridRotation.h"

#include <cmath>

#include "Parameters.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Column-major 4 × 4 product a·b.
void Multiply(const double a[16], const double b[16], double out[16]) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[k * 4 + r] * b[c * 4 + k];
      out[c * 4 + r] = sum;
    }
}

// m = m·(rotation by degrees about the unit axis), as glRotate does.
void Rotate(double m[16], double degrees, double ax, double ay, double az) {
  const double radians = degrees * kPi / 180.0;
  const double c = std::cos(radians), s = std::sin(radians), k = 1.0 - c;
  const double rotation[16] = {ax * ax * k + c,      ay * ax * k + az * s, az * ax * k - ay * s, 0,
                               ax * ay * k - az * s, ay * ay * k + c,      az * ay * k + ax * s, 0,
                               ax * az * k + ay * s, ay * az * k - ax * s, az * az * k + c,      0,
                               0,                    0,                    0,                    1};
  double product[16];
  // The result needs its own array because Multiply still reads a while it fills out; writing into
  // m directly would corrupt later sums.
  Multiply(m, rotation, product);
  for (int i = 0; i < 16; ++i) m[i] = product[i];
}

void Translate(double m[16], double x, double y, double z) {
  // Updating in place works since only the last column is written and only the first three are
  // read.
  for (int r = 0; r < 4; ++r) m[12 + r] += m[r] * x + m[4 + r] * y + m[8 + r] * z;
}

}  // namespace

void GridRotation(float pivotX, float pivotY, float pivotZ, float rotateX, float rotateY, float rotateZ,
                  float matrix[16]) {
  double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  Translate(m, pivotX, pivotY, pivotZ);
  Rotate(m, RotationDegrees(rotateX), 1, 0, 0);
  Rotate(m, RotationDegrees(rotateY), 0, 1, 0);
  Rotate(m, RotationDegrees(rotateZ), 0, 0, 1);
  // A point is therefore turned about z, then y, then x, and the pivot itself maps back to where
  // it was.
  Translate(m, -pivotX, -pivotY, -pivotZ);
  for (int i = 0; i < 16; ++i) matrix[i] = static_cast<float>(m[i]);
}
