#include <windows.h>

#include <atomic>

#include "app/terminal/Console.h"

namespace tarn {
namespace {

// The console's own output code page, to give back at the end, also when
// Ctrl+C ends the process; 0 while this process has not changed it.
std::atomic<UINT> givenBackCodePage{0};

// The console's mode, to give back when this process turned on escape
// sequences.
HANDLE givenBackModeOf = nullptr;
DWORD givenBackMode = 0;

void RestoreConsole() {
  if (const UINT page = givenBackCodePage.exchange(0); page != 0) ::SetConsoleOutputCP(page);
}

// Ctrl+C, Ctrl+Break and closing the console window end the run at once,
// as SIGINT's default does on Linux: unlike the system's default
// (ExitProcess), no library's shutdown runs beside a worker that is still
// writing. The status is the one the system gives an interrupted program.
BOOL WINAPI OnConsoleControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      RestoreConsole();
      ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(STATUS_CONTROL_C_EXIT));
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

TConsoleSession::TConsoleSession() {
  ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
  columns_ = ColumnsFromEnvironment();
  const HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (err == INVALID_HANDLE_VALUE || err == nullptr || ::GetConsoleMode(err, &mode) == 0) {
    return;  // a file or a pipe: bytes as they are, UTF-8
  }
  // Our text is UTF-8; the console's code page is usually a legacy one.
  if (const UINT page = ::GetConsoleOutputCP(); page != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8))
    givenBackCodePage = page;
  // Erasing to the end of the line is an escape sequence, which consoles
  // before Windows 10 do not know: those get plain lines.
  drawsOver_ = (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
  if (!drawsOver_ && ::SetConsoleMode(err, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) {
    drawsOver_ = true;
    givenBackModeOf = err;
    givenBackMode = mode;
  }
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (::GetConsoleScreenBufferInfo(err, &info) != 0) {
    const int width = info.srWindow.Right - info.srWindow.Left + 1;
    if (width > 0) columns_ = width;
  }
}

TConsoleSession::~TConsoleSession() {
  RestoreConsole();
  if (givenBackModeOf != nullptr) ::SetConsoleMode(givenBackModeOf, givenBackMode);
  ::SetConsoleCtrlHandler(OnConsoleControl, FALSE);
}

}  // namespace tarn
