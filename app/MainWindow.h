#pragma once

#include <memory>
#include <string>

#include "app/LauncherSettings.h"
#include "platform/gui/Form.h"
#include "platform/gui/Pixels.h"
#include "platform/os/ProgressChannel.h"
#include "update/run/ProgressReceiver.h"

namespace tarn {

class TALProgressBar;
class TImage;
class TImgBtn;
class TLabel;
class TSmoothLabel;
class TTimer;
class TTrayIcon;

// The launcher's one window: borderless, cut to the outline of its background
// picture, draggable by its uncovered surface. It loads the configuration
// while it is built, starts the first update run one second later and is the
// window side of the progress channel, whose other end it is given.
class TFMain : public TForm, public ProgressReceiver {
 public:
  explicit TFMain(TProgressChannel& channel);
  ~TFMain() override;

  // Controls, in creation order: a later one lies over an earlier one.
  TImage* Image1 = nullptr;
  TImgBtn* ImgBtn1 = nullptr;                 // play
  TImgBtn* ImgBtn2 = nullptr;                 // check files
  TImgBtn* ImgBtn9 = nullptr;                 // web site
  TImgBtn* ImgBtn10 = nullptr;                // forum
  TImgBtn* ImgBtn4 = nullptr;                 // features
  TImgBtn* ImgBtn5 = nullptr;                 // facebook
  TALProgressBar* ALProgressBar1 = nullptr;   // overall progress
  TALProgressBar* ALProgressBar2 = nullptr;   // idle: full, over the overall bar
  TSmoothLabel* DBAdvSmoothLabel1 = nullptr;  // status
  TSmoothLabel* DBAdvSmoothLabel2 = nullptr;  // detail
  TALProgressBar* ALProgressBar3 = nullptr;   // current file, below the visible part
  TSmoothLabel* DBAdvSmoothLabel3 = nullptr;  // title
  TSmoothLabel* DBAdvSmoothLabel4 = nullptr;  // credits
  TLabel* Label5 = nullptr;                   // close mark
  std::unique_ptr<TTimer> Timer1;
  std::unique_ptr<TTrayIcon> CoolTrayIcon1;

  // Handlers.
  void FormCreate();
  void FormClose();
  void FormMouseDown(int x, int y);
  void FormMouseMove(int x, int y);
  void FormMouseUp();
  void Timer1Timer();
  void ImgBtn1Click();
  void ImgBtn2Click();
  void ImgBtn9Click();
  void ImgBtn10Click();
  void ImgBtn4Click();
  void ImgBtn5Click();
  void DBAdvSmoothLabel4Click();
  void Label5Click();
  void Label5MouseEnter();
  void Label5MouseLeave();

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
  void NotifyFailed(const std::string& reason) override;

  // This process was started by the update script: its runs never replace
  // the launcher again.
  bool StartedByUpdateScript = false;

  bool Dragging = false;
  int DragX = 0;
  int DragY = 0;

 protected:
  void Paint(TPaintTarget& target) override;
  void MouseDown(TMouseButton button, int x, int y) override;
  void MouseMove(int x, int y) override;
  void MouseUp(TMouseButton button, int x, int y) override;
  // Closing the main window ends the program, whatever else is still shown.
  void DoClose() override;

 private:
  void CreateControls();
  void ApplyBackgroundAndShape();
  const TLauncherSettings& Settings() const;

  TProgressChannel& channel_;
  TPixels background_;
};

// The page the credits caption opens.
inline constexpr const char* kDesignerPage = "https://pellam.example.com/";

}  // namespace tarn
