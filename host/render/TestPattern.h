// TestPattern.h — the built-in animated input: eight colour bars scrolling
// sideways, a grey ramp below them, a white disc circling the centre once every
// 120 frames and the frame number in the top-left corner. Every frame differs
// from the last, so delay effects have something to show.
#pragma once

#include "core/Image.h"

struct Point {
  float x, y;  // pixels, y counted from the top
};

// Where the disc's centre is at this frame, and its radius.
Point DiscCentre(int frame, int width, int height);
float DiscRadius(int height);

// Fills the whole image with frame number frame of the pattern.
void DrawTestPattern(Image& image, int frame);
