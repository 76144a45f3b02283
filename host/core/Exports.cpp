/*
 * Loads a library file into memory as plain bytes and walks its own tables to list the names it
 * exports. ReadLibraryFile tries the ELF reader first, where that is built in, and then the PE
 * reader. Offsets found in the file are checked against its size by Read and TextAt, so a
 * truncated file ends the walk. An empty optional means the format was not accepted, while a DLL
 * whose export table cannot be followed still yields its kind and the names found so far.
 */
#include "core/Exports.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#ifndef _WIN32
#include <elf.h>
#endif

namespace {

using Bytes = std::vector<char>;

template <class T>
bool Read(const Bytes& file, size_t offset, T& out) {
  // Comparing by subtraction avoids the overflow that offset + sizeof(T) could have. The copy by
  // memcpy lets the offset be unaligned.
  if (offset > file.size() || file.size() - offset < sizeof(T)) return false;
  memcpy(&out, file.data() + offset, sizeof(T));
  return true;
}

std::string TextAt(const Bytes& file, size_t offset) {
  if (offset >= file.size()) return "";
  // The length is capped at the end of the file, in case the name has no terminating zero.
  return std::string(file.data() + offset, strnlen(file.data() + offset, file.size() - offset));
}

#ifndef _WIN32
std::optional<std::vector<std::string>> ElfExports(const Bytes& file) {
  Elf64_Ehdr header;
  if (!Read(file, 0, header) || memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_type != ET_DYN)
    return std::nullopt;
  std::vector<std::string> names;
  for (size_t s = 0; s < header.e_shnum; ++s) {
    Elf64_Shdr symbols, strings;
    if (!Read(file, header.e_shoff + s * sizeof(Elf64_Shdr), symbols)) return std::nullopt;
    if (symbols.sh_type != SHT_DYNSYM) continue;
    // The symbol table's sh_link is the index of the section that holds its names.
    if (!Read(file, header.e_shoff + symbols.sh_link * sizeof(Elf64_Shdr), strings)) return std::nullopt;
    // Entry 0 is a reserved blank. A table of 240 bytes has ten entries of 24 bytes, so 1 to 9 are
    // read.
    for (size_t k = 1; k < symbols.sh_size / sizeof(Elf64_Sym); ++k) {
      Elf64_Sym symbol;
      if (!Read(file, symbols.sh_offset + k * sizeof(Elf64_Sym), symbol)) return std::nullopt;
      const int type = ELF64_ST_TYPE(symbol.st_info);
      // An undefined symbol is one the library imports.
      if (symbol.st_shndx == SHN_UNDEF || (type != STT_FUNC && type != STT_OBJECT)) continue;
      if (ELF64_ST_BIND(symbol.st_info) == STB_LOCAL || symbol.st_name >= strings.sh_size) continue;
      names.push_back(TextAt(file, strings.sh_offset + symbol.st_name));
    }
  }
  return names;
}
#endif

// A PE file's offsets (the Portable Executable format): the DOS header points
// at "PE\0\0", the COFF header and the optional header, whose data
// directories give the export table's address in memory; the section headers
// map memory addresses to the file.
constexpr uint16_t kMachineI386 = 0x14c, kMachineAmd64 = 0x8664;
constexpr uint16_t kCharacteristicDll = 0x2000;
constexpr uint16_t kMagicPe32 = 0x10b, kMagicPe32Plus = 0x20b;

// The section table: first is the file offset of its first 40-byte header.
struct PeSections {
  size_t first;
  uint16_t count;
  // The file offset of a memory address; 0 when no section holds it.
  size_t OffsetOf(const Bytes& file, uint32_t address) const {
    for (uint16_t s = 0; s < count; ++s) {
      const size_t header = first + s * 40;
      uint32_t size = 0, start = 0, raw = 0;
      // Bytes 8, 12 and 20 of a header hold the section's size in memory, its address and its
      // place in the file. For size 0x500, address 0x1000 and place 0x400, the address 0x1234 maps
      // to 0x634.
      if (!Read(file, header + 8, size) || !Read(file, header + 12, start) || !Read(file, header + 20, raw)) return 0;
      if (address >= start && address - start < size) return raw + (address - start);
    }
    return 0;
  }
};

std::optional<LibraryFile> PeLibrary(const Bytes& file) {
  uint32_t pe = 0, signature = 0;
  uint16_t machine = 0, sections = 0, optionalSize = 0, characteristics = 0, magic = 0;
  // The order matters: the offset stored at 0x3c locates all the later fields. The signature is
  // "PE\0\0" read as a little-endian number, and the optional header starts 24 bytes after it.
  if (file.size() < 2 || file[0] != 'M' || file[1] != 'Z' || !Read(file, 0x3c, pe) || !Read(file, pe, signature) ||
      signature != 0x4550 || !Read(file, pe + 4, machine) || !Read(file, pe + 6, sections) ||
      !Read(file, pe + 20, optionalSize) || !Read(file, pe + 22, characteristics) || !Read(file, pe + 24, magic))
    return std::nullopt;
  const bool is64 = machine == kMachineAmd64 && magic == kMagicPe32Plus;
  if (!(characteristics & kCharacteristicDll) || !(is64 || (machine == kMachineI386 && magic == kMagicPe32)))
    return std::nullopt;
  LibraryFile library{is64 ? LibraryFile::Kind::kWindows64 : LibraryFile::Kind::kWindows32, {}};
  uint32_t directories = 0, exportAddress = 0;  // the export table is the first directory
  // The 64-bit optional header has wider fields, which puts the directory count and the first
  // directory 16 bytes further on. A DLL without exports is still a valid answer, with an empty
  // list.
  if (!Read(file, pe + 24 + (is64 ? 108 : 92), directories) || directories == 0 ||
      !Read(file, pe + 24 + (is64 ? 112 : 96), exportAddress) || exportAddress == 0)
    return library;
  // The section headers follow the optional header, whose size is read from the file because it
  // varies.
  const PeSections map{pe + 24 + optionalSize, sections};
  const size_t directory = map.OffsetOf(file, exportAddress);
  uint32_t count = 0, namesAddress = 0;
  // Bytes 24 and 32 of the export directory hold the number of names and the address of their
  // table. Functions exported by ordinal alone have no entry there.
  if (!directory || !Read(file, directory + 24, count) || !Read(file, directory + 32, namesAddress)) return library;
  const size_t names = map.OffsetOf(file, namesAddress);
  // A names offset of 0 means that no section holds the table, and the loop is skipped.
  for (uint32_t i = 0; names && i < count; ++i) {
    uint32_t nameAddress = 0;
    if (!Read(file, names + 4 * i, nameAddress)) break;
    if (const size_t name = map.OffsetOf(file, nameAddress)) library.exports.push_back(TextAt(file, name));
  }
  return library;
}

}  // namespace

std::optional<LibraryFile> ReadLibraryFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives no bytes, which both readers refuse.
  const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
#ifndef _WIN32
  if (std::optional<std::vector<std::string>> names = ElfExports(file))
    return LibraryFile{LibraryFile::Kind::kLinux64, std::move(*names)};
#endif
  return PeLibrary(file);
}
