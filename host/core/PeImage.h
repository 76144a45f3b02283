// PeImage.h — a loaded DLL's own tables, read from its image in memory: the
// names it exports, the DLLs it imports, and one imported function redirected
// (the test host catches the plugins' MessageBoxA this way, so that no box
// ever blocks a run).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

std::vector<std::string> ExportedNames(HMODULE module);
std::vector<std::string> ImportedDlls(HMODULE module);
// Points the module's import of dll!function at replacement; false when the
// module does not import it.
bool RedirectImport(HMODULE module, const char* dll, const char* function, void* replacement);
