// ParameterTable.h — an effect's parameters as one row each.
//
// A row holds everything the host sees of a parameter and everything the effect
// does with a value: the exact name, the kind, the default, the field the value
// is stored in (a field of the settings struct the effect's pure code reads) and
// the flag a change raises. The table answers the host's parameter calls from
// the rows; an effect keeps only the hooks of the few changes that do more.
//
//   table.Declare({Float(kDiameter, "Diameter", 1.0f, rings.diameter),
//                  Count(kCountRings, "Count rings", 0.04f, rings.ringCount, 99, 1).Marks(delaysDirty),
//                  Mode(kDelayMode, "Delay mode", 0.0f, delays.mode, kModeNames, 7).Marks(delaysDirty),
//                  Switch(kSmoothEdges, "Smooth edges", false, smoothEdges)}, declare);
//
// Kinds: a plain float is stored as received; a scaled float as value·scale; a
// count (or a mode, a count shown by name, or a seed) as
// trunc(clamp(v)·range + minimum); a switch keeps the 32 bits it receives and is
// on when they are nonzero. A count, mode or switch "changes" when its stored
// value does; a float when the received value differs from the stored one.
#pragma once

#include <cstddef>

#include "FFGL.h"
#include "FFGLPluginManager.h"
#include "Parameters.h"

enum class ParameterKind { kFloat, kScaled, kCount, kSwitch };

struct ParameterRow {
  FFUInt32 index = 0;
  const char* name = "";
  ParameterKind kind = ParameterKind::kFloat;
  float defaultValue = 0.0f;  // a switch's default is 0 or 1

  float* value = nullptr;  // kFloat, kScaled
  int* count = nullptr;    // kCount
  bool* on = nullptr;      // kSwitch
  double scale = 1.0;      // kScaled
  int range = 1, minimum = 0;           // kCount
  const char* const* names = nullptr;   // a mode: the count is shown by this name
  bool showsCount = false;              // the count is shown as its decimal number
  int displayFactor = 1;                // ... times this factor
  bool even = false;                    // the count is rounded down to an even number
  int maximum = 0x7fffffff;             // and held at this value at most
  int readBackMinimum = 0;              // read back as (n − readBackMinimum)/range
  bool* marks = nullptr;                // raised when the stored value changes
  FFUInt32 bits = 0;                    // kSwitch: the 32 bits last received

  FFUInt32 Type() const { return kind == ParameterKind::kSwitch ? FF_TYPE_BOOLEAN : FF_TYPE_STANDARD; }
  ParameterRow Marks(bool& flag) const {
    ParameterRow row = *this;
    row.marks = &flag;
    return row;
  }
  ParameterRow ShowsCount() const {
    ParameterRow row = *this;
    row.showsCount = true;
    return row;
  }
  // Shown as factor·n, e.g. steps around a full circle from steps per quarter.
  ParameterRow ShowsCountTimes(int factor) const {
    ParameterRow row = ShowsCount();
    row.displayFactor = factor;
    return row;
  }
  // For counts that must pair up, e.g. vertices facing each other across a ring.
  ParameterRow Even() const {
    ParameterRow row = *this;
    row.even = true;
    return row;
  }
  // Caps a count whose top value 1.0 would otherwise reach one past the last mode.
  ParameterRow AtMost(int cap) const {
    ParameterRow row = *this;
    row.maximum = cap;
    return row;
  }
  // Reads back as (n − base)/range instead of (n − minimum)/range.
  ParameterRow ReadsBackFrom(int base) const {
    ParameterRow row = *this;
    row.readBackMinimum = base;
    return row;
  }
};

ParameterRow Float(FFUInt32 index, const char* name, float defaultValue, float& field);
ParameterRow Scaled(FFUInt32 index, const char* name, float defaultValue, float& field, double scale);
ParameterRow Count(FFUInt32 index, const char* name, float defaultValue, int& field, int range, int minimum);
ParameterRow Mode(FFUInt32 index, const char* name, float defaultValue, int& field, const char* const* names,
                  int modeCount);
ParameterRow Switch(FFUInt32 index, const char* name, bool defaultValue, bool& field);

class ParameterTable {
 public:
  static constexpr size_t kMaxRows = CFFGLPluginManager::kMaxParameters;  // as many as a plugin declares

  // Keeps the rows, in the order given, and tells declare about each of them.
  // Called once; more rows than the table holds do not build.
  template <size_t N, class Announce>
  void Declare(const ParameterRow (&list)[N], Announce declare) {
    static_assert(N <= kMaxRows, "more parameters than the table holds");
    for (const ParameterRow& row : list) {
      rows[rowCount++] = row;
      declare(row);
    }
  }

  // The row of a parameter index, or null.
  ParameterRow* Find(FFUInt32 index);
  // Stores a received value; true when the stored value changed.
  bool Store(ParameterRow& row, FFUInt32 bits);
  // What the host reads back, as 32 float bits.
  FFUInt32 ReadBack(const ParameterRow& row) const;
  // A count's number or a mode's name, or null for every other row.
  char* Display(const ParameterRow& row);

 private:
  ParameterRow rows[kMaxRows];
  int rowCount = 0;
  DisplayText text;
};
