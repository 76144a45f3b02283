// FFGLPluginManager.h — the parameter table and input counts of an effect.
//
// Effect constructors declare their parameters with SetParamInfo (in any index
// order) and their input counts with SetMinInputs/SetMaxInputs. plugMain answers
// the host's parameter queries from the table; every lookup is by index.
#pragma once

#include "FFGL.h"

class CFFGLPluginManager {
 public:
  static constexpr int kMaxParameters = 32;

  virtual ~CFFGLPluginManager() = default;

  int GetMinInputs() const { return minInputs; }
  int GetMaxInputs() const { return maxInputs; }
  FFUInt32 GetNumParams() const { return paramCount; }
  // The 16-byte name field (no terminator when the name fills it), or null.
  const char* GetParamName(FFUInt32 index) const;
  // The declared type, or FF_FAIL for an index no parameter has.
  FFUInt32 GetParamType(FFUInt32 index) const;
  // The declared default as 32 float bits, or FF_FAIL for an index no parameter has.
  FFUInt32 GetParamDefault(FFUInt32 index) const;

 protected:
  void SetMinInputs(int n) { minInputs = n; }
  void SetMaxInputs(int n) { maxInputs = n; }
  // A standard default is clamped into 0..1.
  void SetParamInfo(FFUInt32 index, const char* name, FFUInt32 type, float defaultValue);
  // A boolean default is stored as 1.0 or 0.0.
  void SetParamInfo(FFUInt32 index, const char* name, FFUInt32 type, bool defaultValue);

 private:
  struct ParamInfo {
    FFUInt32 index;
    char name[17];  // 16 name bytes and a guard NUL that hosts never see as part of the name
    FFUInt32 type;
    FFUInt32 defaultBits;
  };
  const ParamInfo* Find(FFUInt32 index) const;

  int minInputs = 0;
  int maxInputs = 0;
  FFUInt32 paramCount = 0;
  ParamInfo params[kMaxParameters] = {};
};

// Copies the first 16 characters of text into a 16-byte field, NUL-padded after
// the terminator; a text of 16 or more characters fills it with no terminator.
void CopyName16(unsigned char* field, const char* text);
