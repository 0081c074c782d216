#include "app/MainWindow.h"

#include <QTimer>

#include "app/InstalledMark.h"
#include "app/LauncherSettings.h"
#include "platform/gui/Application.h"
#include "platform/gui/MessageBox.h"
#include "update/GFilesThread.h"

namespace tarn {

TFMain::TFMain(THandover& handover, QWidget* parent) : QWidget(parent), handover_(handover) {
  setFixedSize(832, 421);
  Timer1 = new QTimer(this);  // owned by the window
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  Timer1->start();
  FormCreate();
}

TFMain::~TFMain() = default;

void TFMain::FormCreate() {
  if (!LoadSettings()) {
    Timer1->stop();
    ShowMessage("ERROR: options.ini Not Found !");
    if (Application() != nullptr) Application()->Terminate();
  } else {
    try {
      WriteInstalledMark();
    } catch (const std::exception& error) {
      if (Application() != nullptr) Application()->HandleException(error);
      return;
    }
  }
}

void TFMain::Timer1Timer() {
  Timer1->stop();
  const auto& settings = *LauncherSettings;
  TitleCaption = settings[1];
  StatusCaption.clear();
  DetailCaption.clear();
  TrayHint = settings[7];
  StartUpdateRun(false);
}

void TFMain::ImgBtn2Click() { StartUpdateRun(true); }

bool TFMain::StartUpdateRun(bool forceFullCheck) {
  if (GFilesThread::IsRunBusy()) return false;
  auto worker = std::make_unique<GFilesThread>(handover_, *this);
  worker->BaseUrl = (*LauncherSettings)[2];
  worker->ForceFullCheck = forceFullCheck;
  return GFilesThread::Start(std::move(worker));
}

void TFMain::SetStatus(const std::string& status, const std::string& detail) {
  StatusCaption = status;
  DetailCaption = detail;
}
void TFMain::SetFileMax(std::int32_t) {}
void TFMain::SetOverallMax(std::int32_t) {}
void TFMain::SetFilePosition(std::int32_t) {}
void TFMain::SetOverallPosition(std::int32_t) {}
void TFMain::HideIdleControls() {}
void TFMain::ShowIdleControls() {}
void TFMain::NotifyUpdated() {}

}  // namespace tarn
