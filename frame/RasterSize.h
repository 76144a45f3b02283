// RasterSize.h — point sizes and line widths an effect computes from its
// parameters, sent to OpenGL only where OpenGL takes them.
//
//   SetPointSize(64 * w * std::fabs(w));   // w = 0 leaves the size as it was
//
// A size of 0 or less is refused by glPointSize and glLineWidth with
// GL_INVALID_VALUE, the size staying as it was; these leave it as it was
// without the call, so the pixels are the same and no GL error is left
// pending for the host (and the next plugin of its chain) to find.
#pragma once

void SetPointSize(float pixels);
void SetLineWidth(float pixels);
