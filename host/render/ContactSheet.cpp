/*
 * Puts equal-sized pictures on one dark sheet, row by row, with a label strip under each.
 * ComposeSheet takes the cell size from the first picture that isn't empty, has LayoutSheet fix
 * the geometry, then copies pixels and draws labels at the positions the layout computes.
 */
#include "render/ContactSheet.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "render/internal/Font.h"

int SheetLayout::LabelY(int i) const {
  // Centres the text in its strip: LayoutSheet makes the strip 8 pixels higher than the glyphs, so
  // 4 stay free above and below.
  return PictureY(i) + pictureHeight + (labelHeight - kGlyphHeight * labelScale) / 2;
}

int SheetLayout::LabelCharacters() const { return (pictureWidth / labelScale + 1) / kGlyphAdvance; }

SheetLayout LayoutSheet(int count, int columns, int pictureWidth, int pictureHeight) {
  SheetLayout s{};
  // At least one column even for a count of 0, since rows and positions divide by it. Five
  // pictures in three columns take (5 + 2) / 3 = 2 rows.
  s.columns = std::max(1, std::min(columns, count));
  s.rows = (count + s.columns - 1) / s.columns;
  s.pictureWidth = pictureWidth;
  s.pictureHeight = pictureHeight;
  s.margin = 8;
  s.labelScale = pictureWidth >= 240 ? 2 : 1;
  s.labelHeight = kGlyphHeight * s.labelScale + 8;
  // Three 256-pixel columns give 8 + 3 * 264 = 800.
  s.width = s.margin + s.columns * (pictureWidth + s.margin);
  s.height = s.margin + s.rows * (pictureHeight + s.labelHeight + s.margin);
  return s;
}

Image ComposeSheet(const std::vector<Image>& pictures, const std::vector<std::string>& labels, int columns) {
  auto first = std::find_if(pictures.begin(), pictures.end(), [](const Image& p) { return !p.rgba.empty(); });
  if (first == pictures.end()) throw std::invalid_argument("a contact sheet needs at least one picture");
  SheetLayout layout = LayoutSheet(static_cast<int>(pictures.size()), columns, first->width, first->height);
  Image sheet(layout.width, layout.height);
  for (size_t i = 0; i < sheet.rgba.size(); i += 4)
    sheet.rgba[i] = sheet.rgba[i + 1] = sheet.rgba[i + 2] = 24, sheet.rgba[i + 3] = 255;
  for (size_t i = 0; i < pictures.size(); ++i) {
    const Image& picture = pictures[i];
    // The label is left out too, but the index still uses up its cell.
    if (picture.rgba.empty()) continue;  // a blank cell
    if (picture.width != layout.pictureWidth || picture.height != layout.pictureHeight)
      throw std::invalid_argument("contact sheet pictures must all have the same size");
    int x = layout.PictureX(static_cast<int>(i)), y = layout.PictureY(static_cast<int>(i));
    for (int row = 0; row < picture.height; ++row)
      std::memcpy(sheet.At(x, y + row), picture.At(0, row), static_cast<size_t>(picture.width) * 4);
    if (i < labels.size())
      DrawText(sheet, x, layout.LabelY(static_cast<int>(i)), labels[i].substr(0, layout.LabelCharacters()),
               layout.labelScale, {230, 230, 230});
  }
  return sheet;
}
