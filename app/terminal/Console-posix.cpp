#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "app/terminal/Console.h"

namespace tarn {

// Terminals speak UTF-8 and SIGINT keeps its default action, which ends the
// process at once: nothing to set up or give back.
TConsoleSession::TConsoleSession() {
  const char* term = std::getenv("TERM");
  const bool dumb = term != nullptr && std::string_view(term) == "dumb";
  drawsOver_ = ::isatty(STDERR_FILENO) != 0 && !dumb;
  winsize size{};
  columns_ = ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0
                 ? size.ws_col
                 : ColumnsFromEnvironment();
}

TConsoleSession::~TConsoleSession() = default;

}  // namespace tarn
