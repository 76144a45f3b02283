/*
 * Answers the host's parameter calls by looking up the row for a parameter number and passing the
 * work to the table; an unknown number yields a failure value, null or zero. The element calls all
 * go through GetParamElementCount, whose non-zero result proves that the row exists and has names,
 * so they use Find's result unchecked.
 */
#include "EffectPlugin.h"

#include <algorithm>
#include <cmath>

void EffectPlugin::DeclareToHost(const ParameterRow& row) {
  if (row.kind == ParameterKind::kSwitch)
    SetParamInfo(row.index, row.name, FF_TYPE_BOOLEAN, row.defaultValue != 0.0f);
  else
    SetParamInfo(row.index, row.name, FF_TYPE_STANDARD, row.defaultValue);
}

FFResult EffectPlugin::SetParameter(const SetParameterStruct* p) {
  ParameterRow* row = p ? parameters.Find(p->ParameterNumber) : nullptr;
  if (!row) return FF_FAIL;
  // The hook runs after the store, so an override sees the new value. An unchanged value skips it
  // but still counts as success.
  if (parameters.Store(*row, p->NewParameterValue.UIntValue)) ParameterChanged(row->index);
  return FF_SUCCESS;
}

FFUInt32 EffectPlugin::GetParameter(FFUInt32 index) {
  const ParameterRow* row = parameters.Find(index);
  return row ? parameters.ReadBack(*row) : FF_FAIL;
}

char* EffectPlugin::GetParameterDisplay(FFUInt32 index) {
  const ParameterRow* row = parameters.Find(index);
  return row ? parameters.Display(*row) : nullptr;
}

FFUInt32 EffectPlugin::GetParamElementCount(FFUInt32 index) {
  const ParameterRow* row = parameters.Find(index);
  // Values run from 0 to the smaller limit inclusive, hence the + 1: limits of 10 and 10 give 11
  // names.
  return row && row->names ? static_cast<FFUInt32>(std::min(row->range, row->maximum) + 1) : 0;
}

const char* EffectPlugin::GetParamElementName(FFUInt32 index, FFUInt32 element) {
  return element < GetParamElementCount(index) ? parameters.Find(index)->names[element] : nullptr;
}

FFUInt32 EffectPlugin::GetParamElementValue(FFUInt32 index, FFUInt32 element) {
  if (element >= GetParamElementCount(index)) return FF_FAIL;
  const ParameterRow& row = *parameters.Find(index);
  // The mode's fraction n/range rounded to float can fall just below n/range
  // (5/6 does) and would select the mode before: step up to the first float
  // that selects n.
  const int n = static_cast<int>(element);
  float value = CountValue(n, row.range, 0);
  while (QuantiseCount(value, row.range, 0) < n) value = std::nextafter(value, 2.0f);
  return FloatBits(value);
}

FFUInt32 EffectPlugin::GetParamSelectedElement(FFUInt32 index) {
  return GetParamElementCount(index) ? static_cast<FFUInt32>(*parameters.Find(index)->count) : 0;
}
