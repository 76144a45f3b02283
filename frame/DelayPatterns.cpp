/*
 * Turns a delay mode and value into one history coordinate per grid element. FillDelayTable draws
 * the random fractions, derives the Spread shared by the whole table, then gets a d for each
 * element from Delay and stores it as a texture coordinate. Random draws advance a shared
 * generator, so their number and order shape the result.
 */
#include "DelayPatterns.h"

#include <algorithm>

#include "SeededGenerator.h"

namespace arraygrid {

const char* const kDelayModeNames[11] = {"Off",      "X1X2Y3Y4", "X1X2Y1Y2", "X1X1Y2Y2", "Z1Z2Z3Z4", "Y1Y2Z3Z4",
                                         "CHESS",    "RANDX",    "RANDY",    "RANDZ",    "RANDXYZ"};

namespace {

constexpr int kMaxFractions = 50;
constexpr int kRandomSpan = 128;

bool IsRandomMode(int mode) { return mode >= 7 && mode <= 10; }

// The number of pattern steps over which the delay value is spread.
int Span(const DelayPattern& p) {
  switch (p.mode) {
    case 1: return p.countX * p.countY;
    case 2: return p.countX;
    case 3: return p.countY;
    case 4: return p.countZ;
    case 5: return p.countY * std::min(p.countZ, 10);
    case 6: return 2;
    default: return kRandomSpan;
  }
}

// The step index L of the ordered modes 1..5: rows continue from the last
// value of the previous row, hence count − 1.
int Step(const DelayPattern& p, int x, int y, int z) {
  switch (p.mode) {
    case 1: return x + y * (p.countX - 1);
    case 2: return x;
    case 3: return y;
    case 4: return z;
    case 5: return y + z * (p.countY - 1);
    default: return 0;
  }
}

struct Spread {
  double depth;  // D
  double q;      // frames of delay per pattern step, rounded to float
  int span;      // p
  const float* u;
};

int OrderedDelay(const DelayPattern& p, const Spread& s, int x, int y, int z) {
  int L = Step(p, x, y, z);
  // With mode 2, countX 4, V 127 and D 128, q is 32: x = 0..3 gives d = 128, 96, 64, 32 forward
  // and 1, 33, 65, 97 reversed.
  if (p.reverse) return static_cast<int>(s.depth - (s.span - L) * s.q + 1);
  return static_cast<int>(s.depth - L * s.q);
}

// D − trunc(frames), frames in 0..q·D.
int RandomDelay(const Spread& s, double frames) { return static_cast<int>(s.depth) - static_cast<int>(frames); }

int Delay(const DelayPattern& p, const Spread& s, int x, int y, int z) {
  switch (p.mode) {
    case 1: case 2: case 3: case 4: case 5: return OrderedDelay(p, s, x, y, z);
    // Odd cells show the newest frame; with V 127 and D 128, q is 64 and even cells get d = 64.
    case 6: return (x + y + z) % 2 == 1 ? 0 : static_cast<int>(s.depth - s.q);
    // Mode 7 picks its fraction by y and mode 8 by x, so elements sharing that index share a
    // delay.
    case 7: return RandomDelay(s, s.u[y] * s.q * s.depth);
    case 8: return RandomDelay(s, s.u[x] * s.q * s.depth);
    case 9: return RandomDelay(s, s.u[z] * s.q * s.depth);
    case 10: return RandomDelay(s, SeededGenerator::Next() * s.depth / 32767 * s.q);
    default: return 0;
  }
}

}  // namespace

void FillDelayTable(const DelayPattern& p, float* table) {
  float u[kMaxFractions] = {};
  // Mode 10 draws these fractions too without reading them; leaving them out would shift the
  // values its elements get.
  if (p.fractionsInEveryMode || IsRandomMode(p.mode)) {
    for (int i = 0; i < std::min(p.fractionCount, kMaxFractions); ++i)
      u[i] = static_cast<float>(SeededGenerator::Next() / 32767.0);
  }
  Spread s;
  s.depth = p.depth;
  s.span = Span(p);
  s.q = static_cast<float>(static_cast<double>(p.delayValue) * p.depth / (static_cast<double>(s.span) * 127));
  s.u = u;
  for (int z = p.countZ - 1; z >= 0; --z)
    for (int x = 0; x < p.countX; ++x)
      for (int y = 0; y < p.countY; ++y) {
        int d = Delay(p, s, x, y, z);
        // halfSlice moves the coordinate to the slice's centre: d = 96 of 128 gives 0.75 + 1/256.
        table[x * p.strideX + y * p.strideY + z * p.strideZ] =
            static_cast<float>(static_cast<double>(d) / p.depth + p.halfSlice);
      }
}

}  // namespace arraygrid
