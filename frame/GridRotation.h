// GridRotation.h — the "rotate" uniform of the box and screen arrays.
//
// Turns the element centres about the grid centre by (rotate − 0.5)·360
// degrees about X, then Y, then Z: translate(pivot)·Rx·Ry·Rz·translate(−pivot),
// computed in double precision as glTranslate and glRotate would, stored
// column-major like GL. The elements themselves keep their orientation.
#pragma once

namespace arraygrid {

void GridRotation(float pivotX, float pivotY, float pivotZ, float rotateX, float rotateY, float rotateZ,
                  float matrix[16]);

}  // namespace arraygrid
