// Arguments.h — picture sizes on the stargarden command line ("640x360").
// Bad text throws UsageError with a message that quotes it.
#pragma once

#include <string>

#include "core/Types.h"

// "WxH" with both sides between 1 and 16384.
Size ParseSize(const std::string& text);
