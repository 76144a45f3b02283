// Projection.h — the perspective helpers every effect sets its frustum with.
//
// The side planes stay at ±5 (times the aspect horizontally); the near plane
// N(zoom) = 5·SignedSquare(3·zoom, 1) + 5 + 0.1f grows with zoom, so a larger
// "Fov" value narrows the view.
//
// Each helper has a CPU twin (ProjectionMatrix...) that returns the matrix the
// helper loads, in double precision, for passes that have no matrix stack.
#pragma once

#include "Matrix.h"

// d·|d| with d = a − b.
inline double SignedSquare(double a, double b) {
  double d = a - b;
  return d < 0 ? -d * d : d * d;
}

double NearPlane(float zoom);

// Loads the frustum (−5, 5, −5, 5, N, 50000000); leaves the projection matrix
// selected. A frustum GL would reject (N or far not positive, or equal) leaves
// the identity instead.
double SetProjection(float zoom);
// As SetProjection with left/right at ∓5·aspect.
double SetProjectionAspect(float zoom, float aspect);
// As SetProjection with the given far plane; then selects the modelview matrix and loads the identity.
double SetProjectionFar(float zoom, float far);

// The projection matrices the three helpers load.
Matrix4 ProjectionMatrix(float zoom);
Matrix4 ProjectionMatrixAspect(float zoom, float aspect);
Matrix4 ProjectionMatrixFar(float zoom, float far);
