#include "core/SharedLibrary.h"

#include <windows.h>

#include <algorithm>
#include <stdexcept>

#include "core/PeImage.h"
#include "core/Report.h"

namespace {

std::string SystemMessage(DWORD code) {
  char text[512] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, sizeof text,
                 nullptr);
  std::string message = text;
  message.erase(message.find_last_not_of("\r\n. ") + 1);
  return message + " (error " + std::to_string(code) + ")";
}

// A plugin's message box would wait for a click nobody gives: its text is
// reported as a line of the plugin instead, and the box answers OK.
int WINAPI ReportMessageBox(HWND, LPCSTR text, LPCSTR caption, UINT) {
  Report(Message::kPluginLine, std::string("message box \"") + (caption ? caption : "") + "\": " + (text ? text : ""));
  return IDOK;
}

}  // namespace

// LOAD_WITH_ALTERED_SEARCH_PATH: the DLLs a plugin brings are found beside it, as hosts find them.
SharedLibrary::SharedLibrary(const std::string& path) {
  std::string windowsPath = path;
  std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
  HMODULE module = LoadLibraryExA(windowsPath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) throw std::runtime_error(SystemMessage(GetLastError()));
  RedirectImport(module, "user32.dll", "MessageBoxA", reinterpret_cast<void*>(ReportMessageBox));
  handle = module;
}

SharedLibrary::~SharedLibrary() { FreeLibrary(static_cast<HMODULE>(handle)); }

void* SharedLibrary::Symbol(const char* name) const {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
