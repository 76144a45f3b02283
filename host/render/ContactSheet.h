// ContactSheet.h — pictures of equal size laid out in a grid on a dark sheet,
// each with its label written under it in the built-in font.
//
//   Image sheet = ComposeSheet(pictures, {"tunnel", "boxes"}, 3);
#pragma once

#include <string>
#include <vector>

#include "core/Image.h"

struct SheetLayout {
  int columns, rows;
  int pictureWidth, pictureHeight;
  int margin, labelScale, labelHeight;
  int width, height;

  // Top-left corner of picture i (y counted from the top of the sheet).
  int PictureX(int i) const { return margin + (i % columns) * (pictureWidth + margin); }
  int PictureY(int i) const { return margin + (i / columns) * (pictureHeight + labelHeight + margin); }
  // Top of the label under picture i.
  int LabelY(int i) const;
  // How many characters of a label fit under one picture.
  int LabelCharacters() const;
};

SheetLayout LayoutSheet(int count, int columns, int pictureWidth, int pictureHeight);

// All pictures must share one size, except empty ones, which leave their cell
// blank; labels longer than the picture is wide are cut short.
Image ComposeSheet(const std::vector<Image>& pictures, const std::vector<std::string>& labels, int columns);
