// Settings.h — parameter settings as text: "Name=value", a ramp
// "Name=start:end", an event fired at a frame "Name@FRAME" (counted from 1, as
// the output files are), and
// any of them addressed to one effect as "EFFECT:Name…".
// Bad text throws UsageError with a message that quotes it.
#pragma once

#include <string>

#include "core/Types.h"

// Splits at the last '=', so names may hold anything but '='. A value that is
// a number or two numbers joined by ':' sets start and end; any other is kept
// as text (whether it suits the parameter is the chain's to decide). Without
// '=', "Name@FRAME" is an event. A ':' in the name sets Setting::effect to what
// stands before it; whether that names an effect is the chain's to decide
// (FullName gives the text back when it does not).
Setting ParseSetting(const std::string& text);

// Throws the UsageError for a setting whose value is not a number or a ramp.
void RequireNumbers(const Setting& setting);

// The name as written: "EFFECT:Name" for an addressed setting.
std::string FullName(const Setting& setting);

// The setting's value at frame (0-based) of frames: linear from start to end.
float SettingValue(const Setting& setting, int frame, int frames);
