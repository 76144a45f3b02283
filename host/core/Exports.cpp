#include "core/Exports.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

template <class T>
bool Read(const std::vector<char>& file, size_t offset, T& out) {
  if (offset > file.size() || file.size() - offset < sizeof(T)) return false;
  memcpy(&out, file.data() + offset, sizeof(T));
  return true;
}

bool IsElf64Library(const Elf64_Ehdr& header) {
  return memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_ident[EI_CLASS] == ELFCLASS64 &&
         header.e_type == ET_DYN;
}

}  // namespace

std::optional<std::vector<std::string>> ElfExports(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Elf64_Ehdr header;
  if (!Read(file, 0, header) || !IsElf64Library(header)) return std::nullopt;
  std::vector<std::string> names;
  for (size_t s = 0; s < header.e_shnum; ++s) {
    Elf64_Shdr symbols, strings;
    if (!Read(file, header.e_shoff + s * sizeof(Elf64_Shdr), symbols)) return std::nullopt;
    if (symbols.sh_type != SHT_DYNSYM) continue;
    if (!Read(file, header.e_shoff + symbols.sh_link * sizeof(Elf64_Shdr), strings)) return std::nullopt;
    for (size_t k = 1; k < symbols.sh_size / sizeof(Elf64_Sym); ++k) {
      Elf64_Sym symbol;
      if (!Read(file, symbols.sh_offset + k * sizeof(Elf64_Sym), symbol)) return std::nullopt;
      const int type = ELF64_ST_TYPE(symbol.st_info);
      if (symbol.st_shndx == SHN_UNDEF || (type != STT_FUNC && type != STT_OBJECT)) continue;
      if (ELF64_ST_BIND(symbol.st_info) == STB_LOCAL || symbol.st_name >= strings.sh_size) continue;
      const char* name = file.data() + strings.sh_offset + symbol.st_name;
      names.emplace_back(name, strnlen(name, strings.sh_size - symbol.st_name));
    }
  }
  return names;
}
