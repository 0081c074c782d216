#include "update/GFilesThread.h"

namespace tarn {

// The run itself is not built yet: show the idle controls and end.
void GFilesThread::Run() {
  HideIdleControls();
  ShowIdleControls();
}

void GFilesThread::CheckSection(const std::vector<std::string>&) {}
void GFilesThread::UpdateSelf() {}
void GFilesThread::DownloadPending() {}

}  // namespace tarn
