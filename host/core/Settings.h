// Settings.h — parameter settings as text: "Name=value", a ramp
// "Name=start:end", and either addressed to one effect as "EFFECT:Name=…".
// Bad text throws UsageError with a message that quotes it.
#pragma once

#include <string>

#include "Types.h"

// Splits at the last '=', so names may hold anything but the value is a number
// or two numbers joined by ':'. A ':' in the name sets Setting::effect to what
// stands before it; whether that names an effect is the chain's to decide
// (FullName gives the text back when it does not).
Setting ParseSetting(const std::string& text);

// The name as written: "EFFECT:Name" for an addressed setting.
std::string FullName(const Setting& setting);

// The setting's value at frame (0-based) of frames: linear from start to end.
float SettingValue(const Setting& setting, int frame, int frames);
