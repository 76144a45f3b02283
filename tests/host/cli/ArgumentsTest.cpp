// The command line's picture sizes.
#include <gtest/gtest.h>

#include "cli/Arguments.h"

// Either case of x separates the sides, and leading zeros stay decimal: 0064 is 64, not octal 52.
TEST(ParseSize, ReadsWidthAndHeight) {
  struct Case {
    const char* text;
    int width, height;
  } cases[] = {{"640x360", 640, 360}, {"1x1", 1, 1}, {"16384X2", 16384, 2}, {"0064x48", 64, 48}};
  for (const Case& c : cases) {
    Size s = ParseSize(c.text);
    EXPECT_EQ(s.width, c.width) << c.text;
    EXPECT_EQ(s.height, c.height) << c.text;
  }
}

// 0 and 16385 lie just outside the accepted range of 1 to 16384.
TEST(ParseSize, RejectsMalformedAndOutOfRangeSizes) {
  for (const char* text : {"", "640", "x360", "640x", "0x10", "10x0", "-5x10", "10x10x", "abcxdef", "16385x1",
                           "640 x 360", "1e3x10", "999999x1"}) {
    try {
      ParseSize(text);
      // Reached only when nothing was thrown; the message must also quote the refused text.
      ADD_FAILURE() << "accepted \"" << text << "\"";
    } catch (const UsageError& e) {
      EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
    }
  }
}
