/*
 * Walks the PE headers of a module already mapped into this process and reads or patches its
 * tables in place. Each public function finds its table through Directory and turns the relative
 * addresses in it into pointers with At. The two readers copy names into strings, so their results
 * outlive the module.
 */
#include "core/PeImage.h"

#include <cstring>

namespace {

const BYTE* Base(HMODULE module) { return reinterpret_cast<const BYTE*>(module); }

const IMAGE_DATA_DIRECTORY& Directory(HMODULE module, int entry) {
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(Base(module) + dos->e_lfanew);
  return nt->OptionalHeader.DataDirectory[entry];
}

// An RVA counts bytes from the start of the mapped image, so this holds for a loaded module but
// not for a DLL file read into a buffer.
template <typename T>
const T* At(HMODULE module, DWORD rva) {
  return reinterpret_cast<const T*>(Base(module) + rva);
}

}  // namespace

std::vector<std::string> ExportedNames(HMODULE module) {
  std::vector<std::string> names;
  const IMAGE_DATA_DIRECTORY& dir = Directory(module, IMAGE_DIRECTORY_ENTRY_EXPORT);
  if (!dir.VirtualAddress) return names;
  const auto* exports = At<IMAGE_EXPORT_DIRECTORY>(module, dir.VirtualAddress);
  const auto* rvas = At<DWORD>(module, exports->AddressOfNames);
  // The table holds RVAs of strings, not the strings. Functions exported by ordinal alone have no
  // entry here.
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) names.push_back(At<char>(module, rvas[i]));
  return names;
}

std::vector<std::string> ImportedDlls(HMODULE module) {
  std::vector<std::string> dlls;
  const IMAGE_DATA_DIRECTORY& dir = Directory(module, IMAGE_DIRECTORY_ENTRY_IMPORT);
  // A descriptor with a zero Name ends the table. The directory address is tested first, since
  // without imports d points at the image's own header.
  for (auto* d = At<IMAGE_IMPORT_DESCRIPTOR>(module, dir.VirtualAddress); dir.VirtualAddress && d->Name; ++d)
    dlls.push_back(At<char>(module, d->Name));
  return dlls;
}

bool RedirectImport(HMODULE module, const char* dll, const char* function, void* replacement) {
  const IMAGE_DATA_DIRECTORY& dir = Directory(module, IMAGE_DIRECTORY_ENTRY_IMPORT);
  for (auto* d = At<IMAGE_IMPORT_DESCRIPTOR>(module, dir.VirtualAddress); dir.VirtualAddress && d->Name; ++d) {
    if (_stricmp(At<char>(module, d->Name), dll) != 0) continue;
    // The loader overwrites FirstThunk with function addresses, so names are looked up in the
    // parallel OriginalFirstThunk, and both pointers advance together.
    const auto* names = At<IMAGE_THUNK_DATA>(module, d->OriginalFirstThunk);
    auto* slots = const_cast<IMAGE_THUNK_DATA*>(At<IMAGE_THUNK_DATA>(module, d->FirstThunk));
    for (; names->u1.AddressOfData; ++names, ++slots) {
      // An import by ordinal carries a number where the name's address would be, so following it
      // would read a wrong address.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* byName = At<IMAGE_IMPORT_BY_NAME>(module, static_cast<DWORD>(names->u1.AddressOfData));
      if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0) continue;
      DWORD old;
      // The import slots may be on a read-only page: it is made writable for the one store, then
      // given its former protection.
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old);
      slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
      return true;
    }
  }
  return false;
}
