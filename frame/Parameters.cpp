/*
 * Converts between host floats and integer counts, and formats integers as text.
 */
#include "Parameters.h"

#include <cmath>
#include <cstdio>

int QuantiseCount(float v, int range, int minimum) {
  // NaN fails both comparisons, so without its own test it would reach the int cast.
  double clamped = std::isnan(v) ? 0.0 : v < 0.0f ? 0.0 : v > 1.0f ? 1.0 : static_cast<double>(v);
  return static_cast<int>(clamped * range + minimum);
}

float CountValue(int n, int range, int minimum) {
  return static_cast<float>(static_cast<double>(n - minimum) / range);
}

char* DisplayText::Write(int n) {
  snprintf(text, sizeof text, "%d", n);
  return text;
}
