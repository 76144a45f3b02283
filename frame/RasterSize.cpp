/*
 * Forwards only positive sizes to GL; NaN fails the test too.
 */
#include "RasterSize.h"

#include <GL/glew.h>

void SetPointSize(float pixels) {
  if (pixels > 0) glPointSize(pixels);
}

void SetLineWidth(float pixels) {
  if (pixels > 0) glLineWidth(pixels);
}
