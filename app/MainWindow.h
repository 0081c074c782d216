#pragma once

#include <QWidget>
#include <string>

#include "platform/os/Handover.h"
#include "update/ProgressReceiver.h"

class QTimer;

namespace tarn {

// The launcher's one window. It loads the configuration while it is built,
// starts the first update run one second later and is the window side of the
// progress channel.
class TFMain : public QWidget, public ProgressReceiver {
 public:
  explicit TFMain(THandover& handover, QWidget* parent = nullptr);
  ~TFMain() override;

  QTimer* Timer1 = nullptr;

  void FormCreate();
  void Timer1Timer();
  void ImgBtn2Click();

  // Starts a run unless one is busy; false when it refused.
  bool StartUpdateRun(bool forceFullCheck);

  // Window side of the progress channel.
  void SetStatus(const std::string& status, const std::string& detail) override;
  void SetFileMax(std::int32_t value) override;
  void SetOverallMax(std::int32_t value) override;
  void SetFilePosition(std::int32_t value) override;
  void SetOverallPosition(std::int32_t value) override;
  void HideIdleControls() override;
  void ShowIdleControls() override;
  void NotifyUpdated() override;

  // What the captions and tray show (read by tests).
  std::string TitleCaption, StatusCaption, DetailCaption, TrayHint;

 private:
  THandover& handover_;
};

}  // namespace tarn
