// Versions as FFGL writes them: the minor number in thousandths for plugin
// versions and 1.x APIs, as it stands for 2.x APIs.
#include <gtest/gtest.h>

#include "core/Plugin.h"

TEST(VersionText, ReadsTheMinorNumberInThousandths) {
  struct Case {
    FFUInt32 major, minor;
    const char* text;
  } cases[] = {{1, 500, "1.5"}, {1, 0, "1.0"}, {1, 250, "1.25"}, {2, 100, "2.1"}, {1, 5, "1.005"}, {1, 60, "1.06"},
               {1, 1500, "1.1500"}};  // not thousandths: shown as it is
  for (const Case& c : cases) EXPECT_EQ(VersionText(c.major, c.minor), c.text) << c.major << " " << c.minor;
}

TEST(ApiVersionText, CountsThousandthsFor1xOnly) {
  struct Case {
    FFUInt32 major, minor;
    const char* text;
  } cases[] = {{1, 500, "1.5"}, {1, 0, "1.0"}, {2, 1, "2.1"}, {2, 2, "2.2"}, {2, 10, "2.10"}, {3, 0, "3.0"}};
  for (const Case& c : cases) EXPECT_EQ(ApiVersionText(c.major, c.minor), c.text) << c.major << " " << c.minor;
}
