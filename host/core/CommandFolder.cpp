/*
 * Finds the running executable through the /proc/self/exe link and drops its file name.
 */
#include "core/CommandFolder.h"

#include <unistd.h>

#include <filesystem>

std::string CommandFolder() {
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "";
  return std::filesystem::path(std::string(exe, static_cast<size_t>(n))).parent_path().string();
}
