/*
 * Waits for the GL driver, trims the heap, then converts statm's second figure, the resident
 * pages, to bytes; 0 when unreadable.
 */
#include "check/internal/ResidentMemory.h"

#include <GL/glew.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>

size_t SettledResidentBytes() {
  glFinish();
  malloc_trim(0);
  long pages = 0, resident = 0;
  if (FILE* f = fopen("/proc/self/statm", "r")) {
    if (fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    fclose(f);
  }
  return static_cast<size_t>(resident) * sysconf(_SC_PAGESIZE);
}
