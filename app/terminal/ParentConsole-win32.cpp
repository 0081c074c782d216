/*
 * Connects a program without a console to the one its parent has. It notes which standard streams
 * lead somewhere, attaches, and reopens only those that did not, so a redirected stream keeps its
 * target.
 */
#include <windows.h>

#include <cstdio>

#include "app/terminal/ParentConsole.h"

namespace tarn {
namespace {

bool GoesSomewhere(DWORD stream) {
  const HANDLE handle = ::GetStdHandle(stream);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         ::GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// The C library's stream and the system's standard handle both go to the
// console, so that printf, std::cout and WriteConsole agree.
void Reopen(std::FILE* file, const char* device, const char* mode, DWORD stream) {
  // When the reopening fails, the system's handle stays as it was too.
  if (std::freopen(device, mode, file) == nullptr) return;
  const HANDLE handle = ::CreateFileW(
      stream == STD_INPUT_HANDLE ? L"CONIN$" : L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle != INVALID_HANDLE_VALUE) ::SetStdHandle(stream, handle);
}

}  // namespace

void UseParentConsole() {
  // All three are examined before attaching, so the answers describe what the process was started
  // with.
  const bool input = GoesSomewhere(STD_INPUT_HANDLE);
  const bool output = GoesSomewhere(STD_OUTPUT_HANDLE);
  const bool error = GoesSomewhere(STD_ERROR_HANDLE);
  // A dead input alone is no reason to attach: only output and error count here.
  if (output && error) return;
  if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return;
  if (!input) Reopen(stdin, "CONIN$", "r", STD_INPUT_HANDLE);
  if (!output) Reopen(stdout, "CONOUT$", "w", STD_OUTPUT_HANDLE);
  if (!error) Reopen(stderr, "CONOUT$", "w", STD_ERROR_HANDLE);
}

}  // namespace tarn
