/*
 * Splits a size at its first x or X and checks each half as a plain decimal number, so "640x360x2"
 * fails on its second half.
 */
#include "cli/Arguments.h"

#include <cstdlib>

namespace {

int ParseSide(const std::string& text, const std::string& context) {
  // The length limit keeps atoi within range: "99999" passes here and fails the range test below,
  // "100000" is refused at once.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 5)
    throw UsageError("size \"" + context + "\" must be WIDTHxHEIGHT, for example 640x360");
  int side = std::atoi(text.c_str());
  if (side < 1 || side > 16384) throw UsageError("size \"" + context + "\": each side must be between 1 and 16384");
  return side;
}

}  // namespace

Size ParseSize(const std::string& text) {
  size_t x = text.find_first_of("xX");
  if (x == std::string::npos) throw UsageError("size \"" + text + "\" must be WIDTHxHEIGHT, for example 640x360");
  return {ParseSide(text.substr(0, x), text), ParseSide(text.substr(x + 1), text)};
}
