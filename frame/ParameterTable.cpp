/*
 * Builds parameter rows and moves values between the host's 32-bit patterns and the effect's own
 * fields. The builders keep the address of each field, so the fields must outlive the table. Store
 * writes through those pointers and raises the row's flag on a change; ReadBack and Display read
 * the same fields, so they also reflect values the effect sets itself, except for a switch, which
 * reads back its kept bits.
 */
#include "ParameterTable.h"

namespace {

ParameterRow Row(FFUInt32 index, const char* name, ParameterKind kind, float defaultValue) {
  ParameterRow row;
  row.index = index;
  row.name = name;
  row.kind = kind;
  row.defaultValue = defaultValue;
  return row;
}

}  // namespace

ParameterRow Float(FFUInt32 index, const char* name, float defaultValue, float& field) {
  ParameterRow row = Row(index, name, ParameterKind::kFloat, defaultValue);
  row.value = &field;
  return row;
}

ParameterRow Scaled(FFUInt32 index, const char* name, float defaultValue, float& field, double scale) {
  ParameterRow row = Row(index, name, ParameterKind::kScaled, defaultValue);
  row.value = &field;
  row.scale = scale;
  return row;
}

ParameterRow Count(FFUInt32 index, const char* name, float defaultValue, int& field, int range, int minimum) {
  ParameterRow row = Row(index, name, ParameterKind::kCount, defaultValue);
  row.count = &field;
  row.range = range;
  row.minimum = minimum;
  row.readBackMinimum = minimum;
  return row;
}

ParameterRow Mode(FFUInt32 index, const char* name, float defaultValue, int& field, const char* const* names,
                  int modeCount) {
  // The last index is the range: with 7 names, 0.5 gives mode 3 and 1.0 gives mode 6.
  ParameterRow row = Count(index, name, defaultValue, field, modeCount - 1, 0);
  row.names = names;
  return row;
}

ParameterRow Switch(FFUInt32 index, const char* name, bool defaultValue, bool& field) {
  ParameterRow row = Row(index, name, ParameterKind::kSwitch, defaultValue ? 1.0f : 0.0f);
  row.on = &field;
  // Taken from the field's current value, not from defaultValue, so a read before the first Store
  // matches the effect's state.
  row.bits = FloatBits(*row.on ? 1.0f : 0.0f);
  return row;
}

ParameterRow* ParameterTable::Find(FFUInt32 index) {
  for (int i = 0; i < rowCount; ++i)
    if (rows[i].index == index) return &rows[i];
  return nullptr;
}

bool ParameterTable::Store(ParameterRow& row, FFUInt32 bits) {
  const float v = BitsFloat(bits);
  bool changed = false;
  switch (row.kind) {
    case ParameterKind::kFloat:
      changed = v != *row.value;
      *row.value = v;
      break;
    case ParameterKind::kScaled: {
      // Rounded to float before the comparison, so resending the same value does not count as a
      // change.
      const float stored = static_cast<float>(v * row.scale);
      changed = stored != *row.value;
      *row.value = stored;
      break;
    }
    case ParameterKind::kCount: {
      int n = QuantiseCount(v, row.range, row.minimum);
      // 7 becomes 6. The cap is applied afterwards, so an even result also needs an even cap.
      if (row.even && n % 2 != 0) n -= 1;
      if (n > row.maximum) n = row.maximum;
      changed = StoreIfChanged(*row.count, n);
      break;
    }
    case ParameterKind::kSwitch:
      // Compares raw bits, so going from 1.0 to 2.0 is a change although the switch stays on.
      changed = StoreIfChanged(row.bits, bits);
      *row.on = IsOn(bits);
      break;
  }
  if (changed && row.marks) *row.marks = true;
  return changed;
}

FFUInt32 ParameterTable::ReadBack(const ParameterRow& row) const {
  switch (row.kind) {
    case ParameterKind::kFloat: return FloatBits(*row.value);
    case ParameterKind::kScaled: return FloatBits(static_cast<float>(*row.value / row.scale));
    // Gives the quantised value, not the one received: with range 99 and minimum 1, 0.04 stores 4
    // and reads back as 3/99, about 0.0303.
    case ParameterKind::kCount: return FloatBits(CountValue(*row.count, row.range, row.readBackMinimum));
    case ParameterKind::kSwitch: return row.bits;
  }
  return FF_FAIL;
}

char* ParameterTable::Display(const ParameterRow& row) {
  if (row.kind != ParameterKind::kCount) return nullptr;
  if (row.names) return const_cast<char*>(row.names[*row.count]);
  return row.showsCount ? text.Write(*row.count * row.displayFactor) : nullptr;
}
