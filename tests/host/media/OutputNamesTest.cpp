// The names a PNG output is written under: the name as given for one frame,
// its own "%d" / "%04d" pattern, else the name with _0001, _0002 … added.
// Only a single %d conversion counts as a pattern, so any other '%' in a name
// is kept as written.
#include <gtest/gtest.h>

#include "media/Media.h"

TEST(PngNames, NumbersFramesByTheNameOrItsOwnPattern) {
  using Names = std::vector<std::string>;
  struct Case {
    const char* path;
    int frames;
    Names names;
  } cases[] = {
      {"out/one.png", 1, {"out/one.png"}},
      {"out/seq.png", 3, {"out/seq_0001.png", "out/seq_0002.png", "out/seq_0003.png"}},
      {"shot_%02d.png", 2, {"shot_01.png", "shot_02.png"}},
      {"shot_%d.png", 1, {"shot_1.png"}},
      {"100%%_%03d.png", 2, {"100%_001.png", "100%_002.png"}},  // %% in a pattern is one %
      // Not a single %d: taken literally, never as a format.
      {"x_%s.png", 2, {"x_%s_0001.png", "x_%s_0002.png"}},
      {"x_%n.png", 1, {"x_%n.png"}},
      {"100%.png", 2, {"100%_0001.png", "100%_0002.png"}},
      {"100%.png", 1, {"100%.png"}},
      {"x_%d_%d.png", 2, {"x_%d_%d_0001.png", "x_%d_%d_0002.png"}},
      {"x_%%.png", 2, {"x_%%_0001.png", "x_%%_0002.png"}},
      {"UPPER.PNG", 2, {"UPPER_0001.PNG", "UPPER_0002.PNG"}},
  };
  for (const Case& c : cases) EXPECT_EQ(PngNames(c.path, c.frames), c.names) << c.path;
}
