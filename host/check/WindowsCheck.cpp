// A Windows DLL is checked by the Windows check host of its architecture
// (stargarden-check-win64.exe, stargarden-check-win32.exe, built by
// scripts/build-windows), run by Wine on an X display: the same groups, in a
// WGL context, reporting to this process through its standard output.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "check/CheckChild.h"
#include "core/Files.h"

namespace {

bool Executable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

std::string OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');)
    if (!folder.empty() && Executable(folder + "/" + program)) return folder + "/" + program;
  return "";
}

// Installed beside the plugins (PREFIX/lib/stargarden/windows), or in the
// Windows build folders of this checkout.
std::string WindowsHost(const std::string& file, const std::string& buildFolder) {
  for (const std::string& path : {CommandFolder() + "/" + STARGARDEN_INSTALLED_WINDOWS + "/" + file,
                                  std::string(STARGARDEN_SOURCE_DIR) + "/" + buildFolder + "/" + file})
    if (FileExists(path)) return path;
  throw CheckSetupError("the Windows check host " + file + " is not built: run scripts/build-windows");
}

// A prefix of the checker's own, so that the user's Wine setup neither
// changes what is checked nor is changed by it; Wine's .NET and HTML engines,
// which it would offer to install in a new prefix, are not needed.
void SetWineEnvironment() {
  if (!std::getenv("WINEPREFIX")) {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    const std::string folder = cache && *cache ? cache : std::string(home ? home : "/tmp") + "/.cache";
    const std::filesystem::path prefix = std::filesystem::path(folder) / "stargarden" / "wine";
    std::error_code ignored;  // Wine says it itself when it cannot make the prefix
    std::filesystem::create_directories(prefix, ignored);
    setenv("WINEPREFIX", prefix.c_str(), 0);
  }
  setenv("WINEDEBUG", "-all", 0);
  setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 0);
}

}  // namespace

CheckChildProgram WindowsCheckChild(LibraryFile::Kind kind) {
  const bool is64 = kind == LibraryFile::Kind::kWindows64;
  const std::string wine = OnPath("wine");
  if (wine.empty())
    throw CheckSetupError("a Windows DLL is checked under Wine, which is not installed (Debian, Ubuntu: "
                          "sudo apt install wine wine64)");
  // Debian's wine runs 32-bit programs through the loader only wine32 installs.
  if (!is64 && Executable("/usr/lib/wine/wine64") && !Executable("/usr/lib/wine/wine"))
    throw CheckSetupError("a 32-bit DLL is checked under Wine's 32-bit part, which is not installed (Debian, Ubuntu: "
                          "sudo dpkg --add-architecture i386 && sudo apt update && sudo apt install wine32:i386)");
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display)
    throw CheckSetupError("Wine draws OpenGL through an X display and DISPLAY is not set: on a machine without "
                          "one, run the check under xvfb-run -a (package xvfb)");
  const std::string host = WindowsHost(is64 ? "stargarden-check-win64.exe" : "stargarden-check-win32.exe",
                                       is64 ? "build-win64" : "build-win32");
  SetWineEnvironment();
  return {wine, {host}, ChannelAt::kStandardOutput};
}
