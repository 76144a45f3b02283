/*
 * Builds a rotation about a pivot by composing matrix steps, then narrows it to floats.
 */
#include "GridRotation.h"

#include "Matrix.h"
#include "Parameters.h"

namespace arraygrid {

void GridRotation(float pivotX, float pivotY, float pivotZ, float rotateX, float rotateY, float rotateZ,
                  float matrix[16]) {
  Matrix4 m;
  // Each step multiplies on the right, so points meet the last call, translate(−pivot), first.
  m.Translate(pivotX, pivotY, pivotZ);
  m.Rotate(RotationDegrees(rotateX), 1, 0, 0);
  m.Rotate(RotationDegrees(rotateY), 0, 1, 0);
  m.Rotate(RotationDegrees(rotateZ), 0, 0, 1);
  m.Translate(-pivotX, -pivotY, -pivotZ);
  const std::array<float, 16> floats = m.Floats();
  for (int i = 0; i < 16; ++i) matrix[i] = floats[i];
}

}  // namespace arraygrid
