#include "app/terminal/TerminalRun.h"

#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/GameFolderClaim.h"
#include "app/InstalledMark.h"
#include "app/LauncherSettings.h"
#include "app/RunStart.h"
#include "app/StartContext.h"
#include "app/terminal/Console.h"
#include "app/terminal/PrintableText.h"
#include "app/terminal/TerminalView.h"
#include "platform/os/LoopChannel.h"
#include "support/RunLog.h"
#include "update/run/GFilesThread.h"

namespace tarn {
namespace {

// How long the script may take to end this process; it starts with that.
constexpr auto kScriptGrace = std::chrono::seconds(30);

void WriteMarkLogged() {
  try {
    WriteInstalledMark();
  } catch (const std::exception& error) {
    LogLine(std::string("Installed mark not written: ") + error.what());
  }
}

std::vector<std::string> OwnArguments(const TTerminalRequest& request) {
  std::vector<std::string> arguments{"--no-window"};
  if (request.Forced) arguments.emplace_back("--check");
  return arguments;
}

// The folder for this run alone. A terminal run ends by itself, so the next
// one waits for it; a window may stay open for days, so a script hears at once
// and decides itself.
std::optional<TGameFolderClaim> ClaimFolder() {
  auto claim = ClaimGameFolder(std::filesystem::current_path(), TFrontEnd::Terminal);
  if (claim.State != TGameFolderClaim::Status::Taken) return claim;
  if (claim.Holder != TFrontEnd::Terminal) {
    std::cerr << (claim.Holder == TFrontEnd::Window
                      ? "ERROR: a launcher window is open in this game folder\n"
                      : "ERROR: another launcher is running in this game folder\n");
    return std::nullopt;
  }
  std::cerr << "Waiting for the launcher running in this game folder..\n";
  WaitForGameFolder(claim, TFrontEnd::Terminal);
  return claim;
}

// Update.bat, started by this run, is about to end this process, as it ends
// the window, and to start the new build, which carries on as this terminal
// run.
void AwaitReplacement() {
  LogLine("waiting for Update.bat to end this launcher");
  std::cerr << "The launcher is being replaced; its new build carries on this run.\n";
  std::this_thread::sleep_for(kScriptGrace);
  // Still here: the script did not do its part, and this run's result stands.
  LogLine("Update.bat did not end this launcher");
}

}  // namespace

TExitCode RunTerminal(const TTerminalRequest& request) {
  const TConsoleSession console;  // Ctrl+C too, also while waiting for the folder
  // Like the window: nothing is written and nothing fetched without it.
  constexpr const char* kNoOptions = "ERROR: options.ini Not Found !\n";
  if (!IsGameFolder()) {
    std::cerr << kNoOptions;
    return TExitCode::kUsage;
  }
  const auto claim = ClaimFolder();  // held until the run is over
  if (!claim) return TExitCode::kUsage;
  // Read once the folder is ours: a run waited for may have changed it.
  if (!LoadSettings()) {
    std::cerr << kNoOptions;
    return TExitCode::kUsage;
  }
  WriteMarkLogged();
  PassOnToRestart(OwnArguments(request));

  TTerminalView view(std::cerr,
                     console.DrawsOver() ? TTerminalView::Style::Bar : TTerminalView::Style::Lines,
                     console.Columns());
  TLoopChannel channel;
  StartUpdateRun(*LauncherSettings, channel, view, {request.Forced, request.StartedByUpdateScript});
  channel.RunWhile([] { return GFilesThread::IsRunBusy(); });
  view.Close();
  // A worker ended by an error it could not report still ends the run.
  const RunOutcome outcome = view.Outcome().value_or(RunOutcome::Failure("unexpected error"));
  if (outcome.LauncherReplaced) AwaitReplacement();
  std::cout << PrintableText(ResultLine(outcome)) << std::endl;
  return outcome.Result == RunOutcome::Kind::Failed ? TExitCode::kFailed : TExitCode::kDone;
}

}  // namespace tarn
