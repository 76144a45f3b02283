// The pictures the command makes by itself: test pattern, font and contact sheet.
#include <gtest/gtest.h>

#include <cmath>

#include "render/ContactSheet.h"
#include "render/TestPattern.h"
#include "render/internal/Font.h"

namespace {

bool IsColour(const uint8_t* p, uint8_t r, uint8_t g, uint8_t b) { return p[0] == r && p[1] == g && p[2] == b; }

}  // namespace

TEST(TestPattern, IsStoredBottomRowFirstWithTheRampAtTheBottom) {
  Image image(160, 90);
  DrawTestPattern(image, 0);
  // The first bytes in memory are the bottom row: the grey ramp from black.
  EXPECT_TRUE(IsColour(image.rgba.data(), 0, 0, 0));
  EXPECT_TRUE(IsColour(image.At(159, 89), 255, 255, 255));
  // The top row is colour bars: the second bar is yellow.
  EXPECT_TRUE(IsColour(image.At(30, 10), 235, 235, 16));
  for (size_t i = 3; i < image.rgba.size(); i += 4) ASSERT_EQ(image.rgba[i], 255);
}

TEST(TestPattern, AnimatesAndRepeatsItself) {
  Image a(160, 90), b(160, 90), c(160, 90);
  DrawTestPattern(a, 7);
  DrawTestPattern(b, 7);
  DrawTestPattern(c, 8);
  EXPECT_EQ(a.rgba, b.rgba);
  EXPECT_NE(a.rgba, c.rgba);
}

TEST(TestPattern, BarsScrollEvenlyAtLateFrames) {
  // A render that seeks far into the pattern starts at a large frame number;
  // the scroll once overflowed there and read colours from outside the bars.
  const int width = 640, step = width / 120;
  Image a(width, 90), b(width, 90);
  for (int frame : {0, 999999999, 2147483646}) {
    DrawTestPattern(a, frame);
    DrawTestPattern(b, frame + 1);
    // The top row, above the disc and the frame number, moves by one step a frame.
    for (int x = 0; x < width; ++x)
      ASSERT_TRUE(IsColour(b.At(x, 0), a.At((x + step) % width, 0)[0], a.At((x + step) % width, 0)[1],
                           a.At((x + step) % width, 0)[2]))
          << "frame " << frame << " x " << x;
  }
}

TEST(TestPattern, DrawsTheDiscWhereDiscCentreSays) {
  Image image(320, 180);
  for (int frame : {0, 30, 45, 90}) {
    DrawTestPattern(image, frame);
    Point centre = DiscCentre(frame, 320, 180);
    EXPECT_TRUE(IsColour(image.At(static_cast<int>(centre.x), static_cast<int>(centre.y)), 255, 255, 255)) << frame;
  }
  // A quarter turn every 30 frames around the middle.
  Point start = DiscCentre(0, 320, 180), quarter = DiscCentre(30, 320, 180);
  EXPECT_NEAR(start.x, 160 + 96, 0.01);
  EXPECT_NEAR(start.y, 81, 0.01);
  EXPECT_NEAR(quarter.x, 160, 0.01);
  EXPECT_NEAR(quarter.y, 81 + 45, 0.01);
  EXPECT_FLOAT_EQ(DiscRadius(180), 22.5f);
}

TEST(TestPattern, WritesTheFrameNumberInTheCorner) {
  Image image(90, 90);
  DrawTestPattern(image, 8);
  // Scale 1 at this height: "8" at (2, 2). Compare its cells with the glyph.
  const uint8_t* rows = Glyph('8');
  for (int y = 0; y < kGlyphHeight; ++y)
    for (int x = 0; x < kGlyphWidth; ++x)
      if (rows[y] >> (kGlyphWidth - 1 - x) & 1) {
        EXPECT_TRUE(IsColour(image.At(2 + x, 2 + y), 255, 255, 255)) << x << "," << y;
      }
}

TEST(Font, MapsLowerCaseAndUnknownCharacters) {
  EXPECT_EQ(Glyph('a'), Glyph('A'));
  EXPECT_EQ(Glyph('~'), Glyph('?'));
  EXPECT_NE(Glyph('0'), Glyph('O'));
  EXPECT_EQ(TextWidth("", 3), 0);
  EXPECT_EQ(TextWidth("AB", 1), 11);
  EXPECT_EQ(TextWidth("AB", 2), 22);
}

TEST(Font, DrawsExactlyTheGlyphCellsAtScaleAndClipsAtTheEdges) {
  Image image(16, 20);
  DrawText(image, 1, 2, "T", 2, {9, 8, 7});
  const uint8_t* t = Glyph('T');
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 16; ++x) {
      int gx = (x - 1) / 2, gy = (y - 2) / 2;
      bool inside = x >= 1 && y >= 2 && gx < kGlyphWidth && gy < kGlyphHeight;
      bool on = inside && (t[gy] >> (kGlyphWidth - 1 - gx) & 1);
      EXPECT_EQ(IsColour(image.At(x, y), 9, 8, 7), on) << x << "," << y;
    }
  DrawText(image, -3, -3, "WW", 3, {1, 1, 1});  // half off the picture: no write outside it
  DrawText(image, 14, 18, "W", 3, {1, 1, 1});
  EXPECT_EQ(image.rgba.size(), 16u * 20 * 4);
}

TEST(ContactSheet, LaysPicturesOutInRowsWithRoomForLabels) {
  SheetLayout s = LayoutSheet(7, 3, 256, 144);
  EXPECT_EQ(s.columns, 3);
  EXPECT_EQ(s.rows, 3);
  EXPECT_EQ(s.labelScale, 2);
  EXPECT_EQ(s.width, 8 + 3 * (256 + 8));
  EXPECT_EQ(s.height, 8 + 3 * (144 + s.labelHeight + 8));
  EXPECT_EQ(s.PictureX(4), 8 + 264);
  EXPECT_EQ(s.PictureY(4), 8 + 144 + s.labelHeight + 8);
  EXPECT_EQ(s.LabelCharacters(), 21);  // 21 glyphs of 12 pixels less the last gap: 250 ≤ 256
  EXPECT_LE(TextWidth(std::string(s.LabelCharacters(), 'W'), 2), 256);
  EXPECT_GT(TextWidth(std::string(s.LabelCharacters() + 1, 'W'), 2), 256);
  SheetLayout few = LayoutSheet(2, 3, 100, 50);
  EXPECT_EQ(few.columns, 2);
  EXPECT_EQ(few.rows, 1);
  EXPECT_EQ(few.labelScale, 1);
}

TEST(ContactSheet, CopiesEachPictureAndWritesItsLabelUnderIt) {
  std::vector<Image> pictures(3, Image(40, 20));
  for (size_t i = 0; i < pictures.size(); ++i)
    for (size_t p = 0; p < pictures[i].rgba.size(); p += 4) {
      pictures[i].rgba[p] = static_cast<uint8_t>(50 * (i + 1));
      pictures[i].rgba[p + 3] = 255;
    }
  pictures[1].At(0, 0)[1] = 200;  // marks the top-left corner
  Image sheet = ComposeSheet(pictures, {"A", "B", "a label far too long"}, 2);
  SheetLayout s = LayoutSheet(3, 2, 40, 20);
  ASSERT_EQ(sheet.width, s.width);
  ASSERT_EQ(sheet.height, s.height);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(sheet.At(s.PictureX(i) + 20, s.PictureY(i) + 10)[0], 50 * (i + 1)) << i;
    EXPECT_EQ(sheet.At(s.PictureX(i) + 39, s.PictureY(i) + 19)[0], 50 * (i + 1)) << i;
  }
  EXPECT_EQ(sheet.At(s.PictureX(1), s.PictureY(1))[1], 200);
  // "A" under picture 0: its top row's middle cell is lit.
  EXPECT_TRUE(IsColour(sheet.At(s.PictureX(0) + 1, s.LabelY(0)), 230, 230, 230));
  // The long label stops inside its picture's width.
  bool lit = false;
  for (int y = s.LabelY(2); y < s.LabelY(2) + kGlyphHeight; ++y) {
    lit = lit || IsColour(sheet.At(s.PictureX(2) + 30, y), 230, 230, 230);
    EXPECT_TRUE(IsColour(sheet.At(s.PictureX(2) + 40, y), 24, 24, 24)) << y;
  }
  EXPECT_TRUE(lit);
  EXPECT_THROW(ComposeSheet({Image(40, 20), Image(41, 20)}, {}, 2), std::invalid_argument);
}

TEST(ContactSheet, LeavesEmptyPicturesAsBlankCells) {
  Image white(10, 10);
  std::fill(white.rgba.begin(), white.rgba.end(), uint8_t{255});
  Image sheet = ComposeSheet({Image(), white}, {"gone", "W"}, 2);
  SheetLayout s = LayoutSheet(2, 2, 10, 10);
  ASSERT_EQ(sheet.width, s.width);
  for (int y = 0; y < s.height; ++y)
    for (int x = s.PictureX(0); x < s.PictureX(0) + 10; ++x) ASSERT_TRUE(IsColour(sheet.At(x, y), 24, 24, 24));
  EXPECT_TRUE(IsColour(sheet.At(s.PictureX(1) + 5, s.PictureY(1) + 5), 255, 255, 255));
  EXPECT_THROW(ComposeSheet({Image()}, {}, 1), std::invalid_argument);
}
