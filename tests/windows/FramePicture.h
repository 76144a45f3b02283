// FramePicture.h — frame k of the input the Windows pictures are compared on,
// drawn the same by the Linux side that writes the reference pictures and by
// the Windows test host: a gradient that tells the pixels apart and moves with
// k, so that an effect showing an older frame shows a different picture.
#pragma once

#include <cstdint>

// The size of the pictures: powers of two, so that a host's padded and exact
// input textures are the same.
constexpr int kPictureWidth = 128, kPictureHeight = 64;
constexpr int kPictureFrames = 8;

// rgba holds kPictureWidth × kPictureHeight pixels, bottom row first.
inline void FramePicture(int k, uint8_t* rgba) {
  for (int y = 0; y < kPictureHeight; ++y)
    for (int x = 0; x < kPictureWidth; ++x, rgba += 4) {
      rgba[0] = static_cast<uint8_t>(2 * x + 16 * k);
      rgba[1] = static_cast<uint8_t>(4 * y + 40 * k);
      rgba[2] = static_cast<uint8_t>((x ^ y) * 2 + 128);
      rgba[3] = 255;
    }
}
