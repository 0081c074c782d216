#include <cstdio>
#include <string_view>

#include "app/LauncherMain.h"
#include "platform/os/CommandInterpreter.h"
#include "tarn/Version.h"

int main(int argc, char** argv) {
  if (tarn::IsCommandInterpreterInvocation(argc, argv))
    return tarn::CommandInterpreterMain(argc, argv);
  // Answered before the window exists: needs neither options.ini nor a display.
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::printf("tarn-updater %s\n", tarn::kVersion);
    return 0;
  }
  // Asked of a new build before it replaces this one: reaching here means
  // it loaded with every library it needs.
  if (argc == 2 && std::string_view(argv[1]) == "--self-test") return 0;
  return tarn::RunLauncher(argc, argv);
}
