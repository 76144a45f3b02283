// Groups.h — the groups of checks, each a function that loads the plugin on a
// context of its own and reports its checks (Bench.h), and the pure rules they
// apply to what the plugin answers.
#pragma once

#include <string>
#include <vector>

#include "check/Check.h"
#include "core/Plugin.h"

void CheckLoad(const std::string& path, const CheckOptions& options);
void CheckParameters(const std::string& path, const CheckOptions& options);
void CheckInstances(const std::string& path, const CheckOptions& options);
void CheckOpenGl(const std::string& path, const CheckOptions& options);
void CheckPictures(const std::string& path, const CheckOptions& options);
void CheckRobustness(const std::string& path, const CheckOptions& options);
void CheckTiming(const std::string& path, const CheckOptions& options);

// FF_MIXER: a plugin type FFGL 2 adds.
inline constexpr FFUInt32 kMixerType = 2;

// What is wrong with an information record, one line each.
std::vector<std::string> InformationFaults(const PluginInfoStruct& info);
// Whether every byte is a printable ASCII character.
bool Printable(const std::string& text);
// What is wrong with a text a plugin answers: null is none; at most length
// characters before the terminating nul, no control character. Reads at most length + 1 bytes.
std::vector<std::string> TextFaults(const char* text, size_t length, const std::string& what);
// Whether a parameter type is one the generation knows.
bool KnownParameterType(FFUInt32 type, FFUInt32 generation);
