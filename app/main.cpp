#include "app/LauncherMain.h"
#include "platform/os/CommandInterpreter.h"

int main(int argc, char** argv) {
  if (tarn::IsCommandInterpreterInvocation(argc, argv))
    return tarn::CommandInterpreterMain(argc, argv);
  return tarn::RunLauncher(argc, argv);
}
