/*
 * Decides which role this process plays and returns that role's exit status. A call as command
 * interpreter is recognised first, from the raw arguments; then the restart context is taken from
 * the environment, and the command line is parsed from it or from argv. Only the window mode
 * leaves the switch and goes on to RunLauncher.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/LauncherMain.h"
#include "app/SelfTest.h"
#include "app/StartContext.h"
#include "app/terminal/ParentConsole.h"
#include "app/terminal/TerminalRun.h"
#include "platform/os/CommandInterpreter.h"
#include "tarn/Version.h"

int main(int argc, char** argv) {
  using tarn::TCommandLine;
  // This comes before TakeStartContext, so the interpreter role starts with the restart variables
  // still in its environment.
  if (tarn::IsCommandInterpreterInvocation(argc, argv))
    return tarn::CommandInterpreterMain(argc, argv);
  const tarn::TStartContext start = tarn::TakeStartContext();
  // A launcher that Update.bat started carries on as the one it replaced.
  const auto arguments = start.RestartArguments.empty()
                             ? std::vector<std::string>(argv + 1, argv + argc)
                             : start.RestartArguments;
  const TCommandLine line = tarn::ParseCommandLine(arguments);
  // Everything but the window prints: started from a console, into that one.
  if (line.Action != TCommandLine::Mode::Window) tarn::UseParentConsole();
  switch (line.Action) {
    // These need neither options.ini nor a display.
    case TCommandLine::Mode::Version:
      std::printf("tarn-updater %s\n", tarn::kVersion);
      return 0;
    case TCommandLine::Mode::Help:
      std::fputs(tarn::UsageText().c_str(), stdout);
      return 0;
    case TCommandLine::Mode::Invalid:
      std::fprintf(stderr, "tarn-updater: %s\n%s", line.Problem.c_str(), tarn::UsageText().c_str());
      return static_cast<int>(tarn::TExitCode::kUsage);
    case TCommandLine::Mode::SelfTest:
      return tarn::RunSelfTest(argc, argv);
    case TCommandLine::Mode::Terminal:
      // The mark travels as a parameter from here on, since TakeStartContext has already removed
      // it from the environment.
      return static_cast<int>(tarn::RunTerminal({line.Forced, start.StartedByUpdateScript}));
    case TCommandLine::Mode::Window:
      break;
  }
  return tarn::RunLauncher(argc, argv, start.StartedByUpdateScript);
}
