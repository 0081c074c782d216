#include "app/LauncherMain.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/BundledFonts.h"
#include "app/ComeToFront.h"
#include "app/GameFolderClaim.h"
#include "app/MainWindow.h"
#include "platform/gui/Application.h"
#include "platform/gui/TrayIcon.h"
#include "platform/handover/Handover.h"
#include "platform/os/FrontRequest.h"
#include "support/RunLog.h"
#include "update/run/GFilesThread.h"

namespace tarn {
namespace {

// Listens at once, before the window exists, so that a second launcher that
// finds the folder held always finds someone to ask.
std::unique_ptr<TFrontRequests> ListenForSecondLaunchers(const TGameFolderClaim& claim) {
  if (claim.State != TGameFolderClaim::Status::Ours) return nullptr;
  try {
    return std::make_unique<TFrontRequests>(claim.RequestPath);
  } catch (const std::exception& error) {
    LogLine(std::string("a second launcher cannot reach this one: ") + error.what());
    return nullptr;
  }
}

}  // namespace

int RunLauncher(int argc, char** argv, bool startedByUpdateScript) {
  TGameFolderClaim claim;
  if (IsGameFolder()) {
    claim = ClaimGameFolder(std::filesystem::current_path(), TFrontEnd::Window);
    if (claim.State == TGameFolderClaim::Status::Taken) {
      const bool heard = AskToComeToFront(claim.RequestPath);
      LogLine(heard ? "second launcher: the running one was asked to come to the front"
                    : "second launcher: the running one has no window to show");
      return 0;
    }
  }
  auto requests = ListenForSecondLaunchers(claim);
  TApplication application(argc, argv);
  application.SetTitle("TarnUpdater");
  LoadBundledFonts();
  THandover handover;
  TFMain form(handover);
  form.StartedByUpdateScript = startedByUpdateScript;
  std::optional<TComeToFront> comeToFront;
  if (requests) {
    comeToFront.emplace(std::move(requests), [&form] { form.CoolTrayIcon1->ShowMainForm(); });
  }
  application.SetMainForm(&form);
  form.Show();
  const int status = application.Run();
  if (GFilesThread::IsRunBusy()) {
    // Closing the window ends the program at once: a worker still busy, maybe
    // waiting in a hand-over, is not waited for and must not see anything torn
    // down under it.
    std::fflush(nullptr);
    std::_Exit(status);
  }
  return status;
}

}  // namespace tarn
