// Font.h — a tiny built-in 5×7 bitmap font for the labels of the contact sheet
// and the frame counter of the test pattern. Upper-case letters, digits and a
// little punctuation; lower case is drawn upper case, anything else as '?'.
#pragma once

#include <cstdint>
#include <string>

#include "core/Image.h"

constexpr int kGlyphWidth = 5, kGlyphHeight = 7, kGlyphAdvance = 6;

struct Colour {
  uint8_t r, g, b;
};

// Seven rows, top first; bit 4 is the leftmost column.
const uint8_t* Glyph(char c);

// Width in pixels of text drawn at this scale (no trailing gap).
int TextWidth(const std::string& text, int scale);

// Draws text with its top-left corner at (x, yTop), clipped to the image.
void DrawText(Image& image, int x, int yTop, const std::string& text, int scale, Colour colour);
