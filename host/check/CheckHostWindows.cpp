// stargarden-check-win64.exe (and -win32.exe): one group of checks of a
// Windows DLL, run by Wine for the Linux command's `check`, which reads what
// it sends on its standard output (check/internal/CheckMessages.h):
//
//   wine stargarden-check-win64.exe GROUP PLUGIN.dll STRICTNESS SEED BUDGET_MS
//
// A crash of the plugin is sent as the exception's name before the process
// ends; what the plugin itself prints goes nowhere, and the lines it logs to
// standard error.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "check/internal/CheckMessages.h"

namespace {

HANDLE channel = INVALID_HANDLE_VALUE;

void Send(const ChildMessage& message) {
  const std::vector<uint8_t> bytes = Framed(message);
  for (size_t sent = 0; sent < bytes.size();) {
    DWORD written = 0;
    if (!WriteFile(channel, bytes.data() + sent, static_cast<DWORD>(bytes.size() - sent), &written, nullptr)) return;
    sent += written;
  }
}

const char* ExceptionName(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION: return "EXCEPTION_ACCESS_VIOLATION";
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED: return "EXCEPTION_ARRAY_BOUNDS_EXCEEDED";
    case EXCEPTION_DATATYPE_MISALIGNMENT: return "EXCEPTION_DATATYPE_MISALIGNMENT";
    case EXCEPTION_FLT_DIVIDE_BY_ZERO: return "EXCEPTION_FLT_DIVIDE_BY_ZERO";
    case EXCEPTION_ILLEGAL_INSTRUCTION: return "EXCEPTION_ILLEGAL_INSTRUCTION";
    case EXCEPTION_IN_PAGE_ERROR: return "EXCEPTION_IN_PAGE_ERROR";
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return "EXCEPTION_INT_DIVIDE_BY_ZERO";
    case EXCEPTION_PRIV_INSTRUCTION: return "EXCEPTION_PRIV_INSTRUCTION";
    case EXCEPTION_STACK_OVERFLOW: return "EXCEPTION_STACK_OVERFLOW";
    default: return nullptr;
  }
}

// Instead of Wine's debugger, whose report would land on the channel.
LONG WINAPI SendCrash(EXCEPTION_POINTERS* exception) {
  const DWORD code = exception->ExceptionRecord->ExceptionCode;
  char name[64];
  if (const char* known = ExceptionName(code))
    snprintf(name, sizeof name, "%s", known);
  else
    snprintf(name, sizeof name, "exception 0x%08lx", static_cast<unsigned long>(code));
  Send(MessageWriter(kCheckCrash).Add(std::string(name)).Done());
  TerminateProcess(GetCurrentProcess(), 3);
  return EXCEPTION_EXECUTE_HANDLER;
}

// Keeps standard output for the channel and points the process's own at NUL.
void TakeStandardOutput() {
  DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_OUTPUT_HANDLE), GetCurrentProcess(), &channel, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  fflush(stdout);
  if (freopen("NUL", "w", stdout)) SetStdHandle(STD_OUTPUT_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(1)));
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<CheckGroupCall> call = ReadCheckGroupArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (!call) {
    fprintf(stderr, "usage: %s GROUP PLUGIN.dll STRICTNESS SEED BUDGET_MS\n", argv[0]);
    return 2;
  }
  TakeStandardOutput();
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  SetUnhandledExceptionFilter(SendCrash);
  SetReporter([](Message kind, const std::string& text) {
    if (kind == Message::kPluginLine) fprintf(stderr, "%s\n", text.c_str());
  });
  RunCheckGroupForParent(*call, Send);
  TerminateProcess(GetCurrentProcess(), 0);  // no teardown of the plugin's statics to wait for
}
