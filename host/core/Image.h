// Image.h — one RGBA8 picture in memory, bottom row first as OpenGL reads and
// writes it. Media I/O flips at the FFmpeg boundary, so everything in between
// (test pattern, effect, contact sheet) works in this one orientation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;

  Image() = default;
  Image(int width, int height) : width(width), height(height), rgba(static_cast<size_t>(width) * height * 4) {}

  // The pixel at column x of row y counted from the top of the picture.
  uint8_t* At(int x, int yFromTop) {
    return rgba.data() + (static_cast<size_t>(height - 1 - yFromTop) * width + x) * 4;
  }
  const uint8_t* At(int x, int yFromTop) const { return const_cast<Image*>(this)->At(x, yFromTop); }
};
