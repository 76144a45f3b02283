#include "EffectPlugin.h"

void EffectPlugin::DeclareToHost(const ParameterRow& row) {
  if (row.kind == ParameterKind::kSwitch)
    SetParamInfo(row.index, row.name, FF_TYPE_BOOLEAN, row.defaultValue != 0.0f);
  else
    SetParamInfo(row.index, row.name, FF_TYPE_STANDARD, row.defaultValue);
}

FFResult EffectPlugin::SetParameter(const SetParameterStruct* p) {
  ParameterRow* row = p ? parameters.Find(p->ParameterNumber) : nullptr;
  if (!row) return FF_FAIL;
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
