// Exports.h — the symbols a Linux shared library exports, read from its ELF
// dynamic symbol table without loading it (no code of the library runs), as
// `nm -D --defined-only` lists them.
//
//   std::optional<std::vector<std::string>> names = ElfExports("QZTunnel.so");   // {"plugMain"}
#pragma once

#include <optional>
#include <string>
#include <vector>

// The defined functions and objects of the dynamic symbol table; nothing when
// the file is not a 64-bit ELF shared library.
std::optional<std::vector<std::string>> ElfExports(const std::string& path);
