// ColourConversion.h — the encoder's most common conversion done by hand:
// a bottom-first RGBA picture to 8-bit 4:2:0 YUV, BT.601 in video range, each
// chroma sample the mean of its 2 × 2 pixels (chroma sited at their centre).
// swscale's general path takes several times as long for the same picture,
// and it runs once for every frame a render writes.
#pragma once

#include <cstdint>

// planes and strides as in an AVFrame: Y, then U and V of (width + 1) / 2 ×
// (height + 1) / 2 samples; an odd last column or row averages what it has.
void RgbaToYuv420(const uint8_t* rgba, int width, int height, uint8_t* const planes[3], const int strides[3]);
