// DelayPatterns.h — which history frame each element of a box or screen grid shows.
//
// The box array and the screen array share eleven delay modes. Each fills one
// table entry per element: the frame coordinate d/depth + halfSlice relative to
// the history's write index, where slot (writeIndex + d) mod depth holds the
// frame (depth − d) mod depth frames old (d = depth and d = 0 both show the
// newest frame). The two grids differ only in their layout and in when they draw
// random fractions, which DelayPattern carries:
//
//   DelayPattern boxes{cX, cY, cZ, mode, V, reverse, 128, 1.0f / 256, 1, cX, cX * cY, 40, false};
//   FillDelayTable(boxes, table);
//
// Random draws come from SeededGenerator, never seeded here, in this order:
// fractionCount fractions u[i] = n/32767 first (every mode when
// fractionsInEveryMode, else modes 7..10 only), then for mode 10 one draw per
// element, visiting z from countZ − 1 down to 0, then x, then y (innermost).
#pragma once

namespace arraygrid {

// The eleven delay-mode names shared by the box and screen arrays.
constexpr int kDelayModeCount = 11;
extern const char* const kDelayModeNames[kDelayModeCount];  // "Off", "X1X2Y3Y4", ..., "RANDXYZ"

struct DelayPattern {
  int countX, countY, countZ;     // 1..40 (boxes) or 1..50 (screens)
  int mode;                       // 0..10
  int delayValue;                 // V, 0..127
  bool reverse;                   // "Order revers"
  int depth;                      // history depth D (128)
  float halfSlice;                // 1/(2·D)
  int strideX, strideY, strideZ;  // entry (x, y, z) is stored at x·strideX + y·strideY + z·strideZ
  int fractionCount;              // random fractions u[] drawn per rebuild: 40 for boxes, 50 for screens
  bool fractionsInEveryMode;      // screens draw them in every mode; boxes only in modes 7..10
};

// Fills the delay table for every (x, y, z) of the grid, drawing from SeededGenerator in the documented order.
void FillDelayTable(const DelayPattern& pattern, float* table);

}  // namespace arraygrid
