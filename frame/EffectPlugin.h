// EffectPlugin.h — the base of the pack's effects: a CFreeFrameGLPlugin whose
// parameter calls are answered by its parameter table.
//
//   QZTunnel::QZTunnel() {
//     DeclareParameters({Float(kDiameter, "Diameter", 1.0f, rings.diameter), ...});
//   }
//   void QZTunnel::ParameterChanged(FFUInt32 index) { if (index == kDelayMode) ...; }
//
// Every effect takes exactly one input texture.
#pragma once

#include "FreeFrameGLPlugin.h"
#include "ParameterTable.h"

class EffectPlugin : public CFreeFrameGLPlugin {
 public:
  EffectPlugin() {
    SetMinInputs(1);
    SetMaxInputs(1);
  }

  char* GetParameterDisplay(FFUInt32 index) final;
  FFResult SetParameter(const SetParameterStruct* parameter) final;
  FFUInt32 GetParameter(FFUInt32 index) final;
  // A mode's names, each selected by the smallest value that selects its mode.
  FFUInt32 GetParamElementCount(FFUInt32 index) final;
  const char* GetParamElementName(FFUInt32 index, FFUInt32 element) final;
  FFUInt32 GetParamElementValue(FFUInt32 index, FFUInt32 element) final;
  FFUInt32 GetParamSelectedElement(FFUInt32 index) final;

 protected:
  // Keeps the rows and declares them to the host, in the order given. More
  // rows than the table holds do not build.
  template <size_t N>
  void DeclareParameters(const ParameterRow (&rows)[N]) {
    parameters.Declare(rows, [this](const ParameterRow& row) { DeclareToHost(row); });
  }
  // Called after a parameter's stored value changed, for what a change does
  // beyond raising its row's flag.
  virtual void ParameterChanged(FFUInt32 index) { (void)index; }

 private:
  void DeclareToHost(const ParameterRow& row);

  ParameterTable parameters;
};
