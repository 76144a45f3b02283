// Parameters.h — the conventions every effect's parameter calls share.
//
// Counts and modes are quantised from the received float: the value is clamped
// into 0..1 (NaN counts as 0) so no count can outgrow the buffers sized for the
// largest counts, then n = trunc(v·range + minimum) in double precision.
// Booleans keep the raw 32 bits they arrive with; any nonzero pattern is on.
#pragma once

#include <cstdint>
#include <cstring>

#include "FFGL.h"

inline FFUInt32 FloatBits(float v) {
  FFUInt32 bits;
  memcpy(&bits, &v, 4);
  return bits;
}

inline float BitsFloat(FFUInt32 bits) {
  float v;
  memcpy(&v, &bits, 4);
  return v;
}

inline bool IsOn(FFUInt32 bits) { return bits != 0; }

// The received value of a SetParameter call as a float.
inline float ParameterFloat(const SetParameterStruct* p) { return BitsFloat(p->NewParameterValue.UIntValue); }

// A rotation parameter in degrees, (v − 0.5)·360, formed in double and rounded once.
inline float RotationDegrees(float v) { return static_cast<float>((v - 0.5) * 360.0); }

// n = trunc(v·range + minimum), with v clamped into 0..1 first.
int QuantiseCount(float v, int range, int minimum);
// What GetParameter answers for a count: (n − minimum)/range, rounded to float.
float CountValue(int n, int range, int minimum);

// A mode of a table of modeCount names: n = trunc(v·(modeCount − 1)); only 1.0
// reaches the last mode.
inline int QuantiseMode(float v, int modeCount) { return QuantiseCount(v, modeCount - 1, 0); }
inline float ModeValue(int n, int modeCount) { return CountValue(n, modeCount - 1, 0); }

// Stores a new quantised value; true (and the caller raises its dirty flag) only
// when it differs from the stored one.
template <class T>
bool StoreIfChanged(T& stored, T value) {
  if (stored == value) return false;
  stored = value;
  return true;
}

// An instance-owned buffer for display texts; the text stays valid until the
// next Write on the same buffer.
class DisplayText {
 public:
  char* Write(int n);

 private:
  char text[16] = {};
};
