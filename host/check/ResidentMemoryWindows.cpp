#include <GL/glew.h>
#include <windows.h>
#include <malloc.h>
#include <psapi.h>

#include "check/internal/ResidentMemory.h"

// The working set: the pages of the process in memory (under Wine, Linux's resident set).
size_t SettledResidentBytes() {
  glFinish();
  _heapmin();
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return counters.WorkingSetSize;
}
