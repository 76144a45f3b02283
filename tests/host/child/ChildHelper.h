// What the child-process tests and their helper child (ChildHelper.cpp) say.
#pragma once

#include <cstdint>

constexpr uint32_t kEcho = 1, kFill = 2, kDescriptors = 3;
