// CheckPoint.h — where the checks are: the plugin call under way and the
// frame, told before every call into the plugin, so that a crash or a hang
// can be named ("FF_PROCESSOPENGL at frame 3"). The child of an isolated group
// sends each point to its parent (CheckChild.h).
#pragma once

#include <functional>
#include <string>

using CheckPointSink = std::function<void(const std::string& call, int frame)>;
void SetCheckPointSink(CheckPointSink sink);
// frame is counted from 1; 0 for a call outside any frame.
void CheckPoint(const std::string& call, int frame = 0);
