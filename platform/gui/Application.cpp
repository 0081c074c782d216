/*
 * Keeps the title and the termination flag on this side and leaves the event loop to the peer.
 * Terminate and CancelTermination change the flag and the peer together, and Run reads the flag to
 * decide whether to enter the loop at all. Errors the peer catches come back through
 * HandleException.
 */
#include "platform/gui/Application.h"

#include <utility>

#include "platform/gui/MessageBox.h"

namespace tarn {
namespace {
TApplication* gApplication = nullptr;
}

TApplication* Application() { return gApplication; }

TApplication::TApplication(int& argc, char** argv)
    : peer_(MakeApplicationPeer(argc, argv,
                                [this](const std::exception& error) { HandleException(error); })) {
  gApplication = this;
}

// Runs before peer_ is destroyed, so Application() already gives nullptr while the peer goes down.
TApplication::~TApplication() { gApplication = nullptr; }

void TApplication::SetTitle(std::string title) {
  title_ = std::move(title);
  peer_->SetTitle(title_);
}

int TApplication::Run() {
  if (terminated_) {
    // Terminate came before the loop: let what is queued run, then end.
    peer_->ProcessEvents();
    return 0;
  }
  return peer_->Exec();
}

void TApplication::Terminate() {
  terminated_ = true;
  peer_->Quit();
}

void TApplication::CancelTermination() {
  terminated_ = false;
  peer_->CancelQuit();
}

void TApplication::HandleException(const std::exception& error) { ShowMessage(error.what()); }

}  // namespace tarn
