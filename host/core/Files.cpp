/*
 * Answers questions about paths by asking the system directly, with failures reported as false or
 * an empty string.
 */
#include "core/Files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

bool FileExists(const std::string& path) {
  struct stat s;
  // stat follows symbolic links, so a link to a regular file counts; a folder does not.
  return stat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode);
}

std::string CommandFolder() {
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "";
  return std::filesystem::path(std::string(exe, static_cast<size_t>(n))).parent_path().string();
}
