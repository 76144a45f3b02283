// The parameter table's count options: even counts, capped modes, a read-back
// base other than the minimum, and a display of a multiple of the count.
#include <gtest/gtest.h>

#include <string>

#include "ParameterTable.h"

namespace {

struct CountCase {
  const char* what;
  float value;
  int stored;
  float readBack;
  const char* display;  // null: no text
};

class CountOptions : public testing::Test {
 protected:
  // Rows as the multi-sphere declares them: vertices per ring (even, 2..400,
  // read back from 1), rings per hemisphere shown as steps around a circle,
  // and seven draw modes where 1.0 stays on the last one.
  void SetUp() override {
    table.Declare({Count(0, "Even", 0.25f, even, 399, 2).Even().ReadsBackFrom(1).ShowsCount(),
                   Count(1, "Times four", 0.25f, timesFour, 99, 1).ShowsCountTimes(4),
                   Count(2, "Capped", 0.0f, capped, 7, 0).AtMost(6)},
                  [](const ParameterRow&) {});
  }
  void Check(FFUInt32 index, const CountCase& c, const int& field) {
    ParameterRow& row = *table.Find(index);
    table.Store(row, FloatBits(c.value));
    EXPECT_EQ(field, c.stored) << c.what;
    EXPECT_EQ(BitsFloat(table.ReadBack(row)), c.readBack) << c.what;
    const char* text = table.Display(row);
    if (c.display)
      EXPECT_EQ(std::string(text ? text : "(null)"), c.display) << c.what;
    else
      EXPECT_EQ(text, nullptr) << c.what;
  }

  ParameterTable table;
  int even = -1, timesFour = -1, capped = -1;
};

TEST_F(CountOptions, EvenCountsRoundDownAndReadBackFromTheirBase) {
  const CountCase cases[] = {
      {"0.25 gives trunc(101.75) = 101, made even", 0.25f, 100, 99.0f / 399, "100"},
      {"zero gives the minimum", 0.0f, 2, 1.0f / 399, "2"},
      {"one gives the top, already even", 1.0f, 400, 399.0f / 399, "400"},
      {"0.5 gives 201, made even", 0.5f, 200, 199.0f / 399, "200"},
      {"an even quantised count is kept", 148.5f / 399, 150, 149.0f / 399, "150"},
      {"the value read back quantises to the same count", 99.0f / 399, 100, 99.0f / 399, "100"},
      {"outside 0..1 is clamped", 3.0f, 400, 1.0f, "400"},
  };
  for (const CountCase& c : cases) Check(0, c, even);
}

TEST_F(CountOptions, DisplayShowsAMultipleOfTheCount) {
  const CountCase cases[] = {
      {"25 rings per hemisphere", 0.25f, 25, 24.0f / 99, "100"},
      {"a single ring", 0.0f, 1, 0.0f, "4"},
      {"the top", 1.0f, 100, 1.0f, "400"},
  };
  for (const CountCase& c : cases) Check(1, c, timesFour);
}

TEST_F(CountOptions, CapHoldsTheTopValueOnTheLastMode) {
  const CountCase cases[] = {
      {"one would give 7", 1.0f, 6, 6.0f / 7, nullptr},
      {"just below one", 0.99f, 6, 6.0f / 7, nullptr},
      {"below the cap unchanged", 0.3f, 2, 2.0f / 7, nullptr},
      {"zero", 0.0f, 0, 0.0f, nullptr},
  };
  for (const CountCase& c : cases) Check(2, c, capped);
}

TEST_F(CountOptions, ChangeIsReportedOnlyWhenTheAdjustedCountChanges) {
  ParameterRow& row = *table.Find(0);
  EXPECT_TRUE(table.Store(row, FloatBits(0.25f)));                   // 100
  EXPECT_FALSE(table.Store(row, FloatBits(98.5f / 399)));            // 100.5 → 100
  EXPECT_FALSE(table.Store(row, FloatBits(99.0f / 399)));            // 101 → 100
  EXPECT_TRUE(table.Store(row, FloatBits(0.0f)));
  ParameterRow& mode = *table.Find(2);
  EXPECT_TRUE(table.Store(mode, FloatBits(1.0f)));
  EXPECT_FALSE(table.Store(mode, FloatBits(0.9f)));  // 6 either way
}

}  // namespace
