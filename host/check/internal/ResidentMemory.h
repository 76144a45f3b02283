// ResidentMemory.h — the memory this process holds, read once the driver has
// done its work and the heap has given back what is free: what the memory
// check compares between cycles (ResidentMemory.cpp on Linux,
// ResidentMemoryWindows.cpp on Windows).
#pragma once

#include <cstddef>

size_t SettledResidentBytes();
