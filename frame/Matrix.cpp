/*
 * Reproduces the fixed-function matrix operations in double precision. Entry (row r, column c)
 * sits at m[c * 4 + r], and each operation multiplies on the right, so the latest one acts on a
 * point first.
 */
#include "Matrix.h"

#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
}

void Matrix4::LoadIdentity() { m = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

void Matrix4::MultMatrix(const double b[16]) {
  // Built apart because every entry needs the old m until the loops end.
  std::array<double, 16> product;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += m[k * 4 + r] * b[c * 4 + k];
      product[c * 4 + r] = sum;
    }
  m = product;
}

Matrix4 Matrix4::operator*(const Matrix4& other) const {
  Matrix4 product = *this;
  product.MultMatrix(other.Values());
  return product;
}

// The bounds must differ pairwise, or a division by zero results. The −1 in the third column makes
// w equal −z, which gives the perspective divide.
void Matrix4::Frustum(double l, double r, double b, double t, double n, double f) {
  const double frustum[16] = {2 * n / (r - l),   0, 0, 0, 0, 2 * n / (t - b), 0, 0, (r + l) / (r - l),
                              (t + b) / (t - b), -(f + n) / (f - n), -1, 0, 0, -2 * f * n / (f - n), 0};
  MultMatrix(frustum);
}

void Matrix4::Translate(float x, float y, float z) {
  // Only the fourth column of the product differs from m, so it is updated in place.
  for (int r = 0; r < 4; ++r) m[12 + r] += m[r] * x + m[4 + r] * y + m[8 + r] * z;
}

void Matrix4::Rotate(float degrees, float x, float y, float z) {
  double ax = x, ay = y, az = z;
  const double length = std::sqrt(ax * ax + ay * ay + az * az);
  if (length == 0.0) return;  // GL leaves the matrix as it is for a zero axis
  if (length != 1.0) ax /= length, ay /= length, az /= length;
  const double radians = degrees * kPi / 180.0;
  const double c = std::cos(radians), s = std::sin(radians), k = 1.0 - c;
  // Each source line is one column: 90 degrees about Z makes the first (0, 1, 0), turning X onto
  // Y.
  const double rotation[16] = {ax * ax * k + c,      ay * ax * k + az * s, az * ax * k - ay * s, 0,
                               ax * ay * k - az * s, ay * ay * k + c,      az * ay * k + ax * s, 0,
                               ax * az * k + ay * s, ay * az * k - ax * s, az * az * k + c,      0,
                               0,                    0,                    0,                    1};
  MultMatrix(rotation);
}

void Matrix4::Scale(float x, float y, float z) {
  for (int r = 0; r < 4; ++r) {
    m[r] *= x;
    m[4 + r] *= y;
    m[8 + r] *= z;
  }
}

std::array<float, 16> Matrix4::Floats() const {
  std::array<float, 16> out;
  for (int i = 0; i < 16; ++i) out[i] = static_cast<float>(m[i]);
  return out;
}
