// Files.h — what the host asks of the file system: whether a path is a
// regular file, and the folder of the running command (build/, or
// PREFIX/bin once installed), from which it finds its own files in either.
#pragma once

#include <string>

bool FileExists(const std::string& path);
// Empty when the system does not say.
std::string CommandFolder();
