// Exports.h — what a plugin library file says of itself, read without loading
// it (no code of the library runs): what it is built for and the names it
// exports, as `nm -D --defined-only` lists a Linux library's and `objdump -p`
// a Windows DLL's.
//
//   std::optional<LibraryFile> file = ReadLibraryFile("QZTunnel.so");   // kLinux64, {"plugMain"}
#pragma once

#include <optional>
#include <string>
#include <vector>

struct LibraryFile {
  enum class Kind { kLinux64, kWindows64, kWindows32 };
  Kind kind;
  // A Linux library's defined functions and objects of its dynamic symbol
  // table; a DLL's exported names.
  std::vector<std::string> exports;
};

// Nothing when the file is neither a 64-bit ELF shared library (read on Linux
// only) nor a Windows DLL for x86-64 or x86.
std::optional<LibraryFile> ReadLibraryFile(const std::string& path);
