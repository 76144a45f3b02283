/*
 * Pins the values SeededGenerator yields after known seeds and shows that a new thread draws from
 * a state of its own.
 */
#include <gtest/gtest.h>

#include <thread>

#include "SeededGenerator.h"

namespace {

std::vector<int> Draw(int n) {
  std::vector<int> values;
  for (int i = 0; i < n; ++i) values.push_back(SeededGenerator::Next());
  return values;
}

TEST(SeededGenerator, FirstValuesAfterSeeding) {
  SeededGenerator::Seed(1);
  EXPECT_EQ(Draw(5), (std::vector<int>{41, 18467, 6334, 26500, 19169}));
  SeededGenerator::Seed(0);
  EXPECT_EQ(Draw(5), (std::vector<int>{38, 7719, 21238, 2437, 8855}));
}

TEST(SeededGenerator, EachThreadStartsAtOne) {
  // This thread's state is moved away from seed 1, so a shared state could not give the new thread
  // 41 and 18467.
  SeededGenerator::Seed(12345);
  SeededGenerator::Next();
  std::vector<int> other;
  std::thread([&] { other = Draw(2); }).join();
  EXPECT_EQ(other, (std::vector<int>{41, 18467}));
}

}  // namespace
