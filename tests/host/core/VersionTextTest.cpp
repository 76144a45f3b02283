// Versions as FFGL writes them: the minor number in thousandths.
#include <gtest/gtest.h>

#include "Plugin.h"

TEST(VersionText, ReadsTheMinorNumberInThousandths) {
  struct Case {
    FFUInt32 major, minor;
    const char* text;
  } cases[] = {{1, 500, "1.5"}, {1, 0, "1.0"}, {1, 250, "1.25"}, {2, 100, "2.1"}, {1, 5, "1.005"}, {1, 60, "1.06"},
               {1, 1500, "1.1500"}};  // not thousandths: shown as it is
  for (const Case& c : cases) EXPECT_EQ(VersionText(c.major, c.minor), c.text) << c.major << " " << c.minor;
}
