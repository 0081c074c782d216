#include "app/MainWindow.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "app/InstalledMark.h"
#include "app/LauncherSettings.h"
#include "app/RunStart.h"
#include "app/WindowShape.h"
#include "assets/Artwork.h"
#include "controls/ALProgressBar.h"
#include "controls/ImgBtn.h"
#include "platform/gui/Application.h"
#include "platform/gui/Image.h"
#include "platform/gui/Label.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Shell.h"
#include "platform/gui/SmoothLabel.h"
#include "platform/gui/TrayIcon.h"
#include "platform/os/Errors.h"
#include "support/RunLog.h"
#include "support/RunProgram.h"

namespace tarn {
namespace {

constexpr const char* kUpdatedText = "Files have been updated !\rEnjoy your stay in our server !";
constexpr const char* kFailedText = "Update Failed\r";

// A button with its normal picture also as the pressed one, and a brighter one
// for hovering.
TImgBtn* MakeButton(QWidget* parent, QRect bounds, const char* normal, const char* hover,
                    bool handCursor) {
  auto* button = new TImgBtn(parent);  // owned by the window
  button->SetBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
  TPicture picture;
  picture.LoadFromResource(normal);
  button->SetPic(picture);
  button->SetPicDown(picture);
  picture.LoadFromResource(hover);
  button->SetPicUp(picture);
  button->setCursor(handCursor ? Qt::PointingHandCursor : Qt::ArrowCursor);
  return button;
}

TALProgressBar* MakeSkinnedBar(QWidget* parent, const TBitmap& bar, int position) {
  auto* progress = new TALProgressBar(parent);  // owned by the window
  progress->SetBounds(10, 349, 811, 24);
  progress->SetBarBitmap(bar);
  progress->SetBackgroundColor(RGB(41, 13, 7));
  progress->SetShowBorder(false);
  progress->SetShowPosText(false);
  progress->SetMin(0);
  progress->SetMax(100);
  progress->SetPosition(position);
  return progress;
}

TSmoothLabel* MakeLabel(QWidget* parent, QRect bounds, const QFont& font, TColor start, TColor end,
                        TSmoothLabel::Placement placement) {
  auto* label = new TSmoothLabel(parent);  // owned by the window
  label->SetBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
  label->SetCaptionFont(font);
  label->SetColors(start, end);
  label->SetPlacement(placement);
  return label;
}

// Qt's GUI libraries are built without exception support, so an error thrown
// through their event delivery would skip their clean-up: a handler's error
// goes to the application's default handler before it can reach Qt.
void RunHandler(TFMain& form, void (TFMain::*handler)()) {
  try {
    (form.*handler)();
  } catch (const std::exception& error) {
    if (Application() == nullptr) throw;
    Application()->HandleException(error);
  }
}

TNotifyEvent Bind(TFMain& form, void (TFMain::*handler)()) {
  return [&form, handler](TControl*) { RunHandler(form, handler); };
}

// The detail caption lies against the window's right edge: a text too long
// for it loses its middle, never the start of a path or the file's name.
std::string FittedCaption(const TSmoothLabel& label, const std::string& text) {
  const QString whole = QString::fromStdString(text);
  const QFontMetrics metrics(label.font());
  if (metrics.horizontalAdvance(whole) <= label.width()) return text;
  return metrics.elidedText(whole, Qt::ElideMiddle, label.width()).toStdString();
}

QIcon ProgramIcon() {
  QIcon icon;
  for (const char* path : artwork::kIcons) icon.addFile(path);
  return icon;
}

}  // namespace

TFMain::TFMain(THandover& handover, QWidget* parent) : QWidget(parent), handover_(handover) {
  InitArtwork();
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setFixedSize(832, 421);
  setWindowOpacity(1.0);
  setWindowIcon(ProgramIcon());
  setCursor(Qt::ArrowCursor);
  CreateControls();
  FormCreate();
}

TFMain::~TFMain() = default;

void TFMain::CreateControls() {
  using Placement = TSmoothLabel::Placement;
  Image1 = new TImage(this);  // owned by the window
  Image1->SetBounds(0, 0, 889, 721);
  Image1->setVisible(false);
  Image1->Picture().LoadFromResource(artwork::kBackground);

  ImgBtn1 = MakeButton(this, {641, 287, 151, 46}, artwork::kPlay, artwork::kPlayHover, true);
  ImgBtn2 =
      MakeButton(this, {37, 287, 151, 46}, artwork::kCheckFiles, artwork::kCheckFilesHover, true);
  ImgBtn9 = MakeButton(this, {12, 48, 204, 55}, artwork::kWebsite, artwork::kWebsiteHover, true);
  ImgBtn10 = MakeButton(this, {12, 105, 204, 55}, artwork::kForum, artwork::kForumHover, true);
  ImgBtn4 =
      MakeButton(this, {12, 162, 204, 55}, artwork::kFeatures, artwork::kFeaturesHover, false);
  ImgBtn5 =
      MakeButton(this, {12, 218, 204, 55}, artwork::kFacebook, artwork::kFacebookHover, false);

  TBitmap bar;
  bar.LoadFromResource(artwork::kBar);
  ALProgressBar1 = MakeSkinnedBar(this, bar, 0);
  ALProgressBar2 = MakeSkinnedBar(this, bar, 100);

  const QFont statusFont = FontWithFallbacks("Constantia", 15, false, true);
  DBAdvSmoothLabel1 = MakeLabel(this, {15, 385, 401, 20}, statusFont, RGB(225, 227, 226),
                                RGB(58, 64, 64), Placement::BottomLeft);
  DBAdvSmoothLabel2 = MakeLabel(this, {435, 385, 380, 20}, statusFont, RGB(225, 227, 226),
                                RGB(58, 64, 64), Placement::BottomRight);
  ALProgressBar3 = new TALProgressBar(this);  // owned by the window; its own defaults
  ALProgressBar3->SetBounds(180, 490, 200, 20);
  DBAdvSmoothLabel3 =
      MakeLabel(this, {215, 10, 411, 40}, FontWithFallbacks("Sylfaen", 27, true, true),
                RGB(185, 124, 43), RGB(185, 124, 43), Placement::BottomCenter);
  DBAdvSmoothLabel4 =
      MakeLabel(this, {360, 392, 106, 21}, FontWithFallbacks("Myriad Pro", 11, false, false),
                RGB(58, 64, 64), RGB(58, 64, 64), Placement::BottomRight);
  DBAdvSmoothLabel4->SetCaption("Designed by Pellam");
  DBAdvSmoothLabel4->setCursor(Qt::PointingHandCursor);

  Label5 = new TLabel(this);  // owned by the window
  Label5->SetBounds(800, 20, 7, 13);
  Label5->SetCaption("X");
  Label5->SetCaptionFont(FontWithFallbacks("Myriad Pro Light", 11, true, false));
  Label5->SetTextColor(clInactiveCaptionText);
  Label5->setCursor(Qt::PointingHandCursor);

  Timer1 = new QTimer(this);  // owned by the window
  Timer1->setInterval(1000);
  CoolTrayIcon1 = std::make_unique<TTrayIcon>(this, ProgramIcon());

  ImgBtn1->OnClick = Bind(*this, &TFMain::ImgBtn1Click);
  ImgBtn2->OnClick = Bind(*this, &TFMain::ImgBtn2Click);
  ImgBtn9->OnClick = Bind(*this, &TFMain::ImgBtn9Click);
  ImgBtn10->OnClick = Bind(*this, &TFMain::ImgBtn10Click);
  ImgBtn4->OnClick = Bind(*this, &TFMain::ImgBtn4Click);
  ImgBtn5->OnClick = Bind(*this, &TFMain::ImgBtn5Click);
  DBAdvSmoothLabel4->OnClick = Bind(*this, &TFMain::DBAdvSmoothLabel4Click);
  Label5->OnClick = Bind(*this, &TFMain::Label5Click);
  Label5->OnMouseEnter = Bind(*this, &TFMain::Label5MouseEnter);
  Label5->OnMouseLeave = Bind(*this, &TFMain::Label5MouseLeave);
  connect(Timer1, &QTimer::timeout, this, [this] { RunHandler(*this, &TFMain::Timer1Timer); });
  Timer1->start();
}

void TFMain::FormCreate() {
  if (!LoadSettings()) {
    Timer1->stop();
    ShowMessage("ERROR: options.ini Not Found !");
    if (Application() != nullptr) Application()->Terminate();
  } else {
    try {
      WriteInstalledMark();
    } catch (const std::exception& error) {
      // Only a mark: the window is shaped and shown all the same.
      LogLine(std::string("Installed mark not written: ") + error.what());
      if (Application() != nullptr) Application()->HandleException(error);
    }
  }
  ApplyBackgroundAndShape();
}

void TFMain::ApplyBackgroundAndShape() {
  background_ = Image1->Picture().Image();
  setMask(ShapeFromKeyColour(background_));
  update();
}

const TLauncherSettings& TFMain::Settings() const {
  // Gone once the window closed: a late click must not read freed settings.
  if (!LauncherSettings) throw Exception("The launcher's settings are not loaded");
  return *LauncherSettings;
}

void TFMain::FormClose() {
  // Nothing that a busy run can reach reads the settings: the worker never
  // does, and the window serves no hand-over once it is closed.
  LauncherSettings.reset();
}

void TFMain::Timer1Timer() {
  Timer1->stop();
  DBAdvSmoothLabel3->SetCaption(Settings().LauncherTitle);
  DBAdvSmoothLabel1->SetCaption("");
  DBAdvSmoothLabel2->SetCaption("");
  CoolTrayIcon1->SetHint(Settings().TrayIconName);
  StartUpdateRun(false);
}

bool TFMain::StartUpdateRun(bool forceFullCheck) {
  return tarn::StartUpdateRun(Settings(), handover_, *this,
                              {forceFullCheck, StartedByUpdateScript});
}

void TFMain::ImgBtn1Click() {
  const std::string& startFile = Settings().StartFile;
  try {
    RunProgram(Settings().BaseDir + startFile);
  } catch (const EInOutError& error) {
    // The window stays: the player can check the files and try again.
    LogLine("Play: cannot start " + startFile + ": " + error.Message());
    const int code = error.ErrorCode();
    ShowMessage("Cannot start " + startFile + ":\n" +
                (code != 0 ? SysErrorMessage(code) : error.Message()));
    return;
  }
  LogLine("Play: started " + startFile);
  close();
}

void TFMain::ImgBtn2Click() { StartUpdateRun(true); }
void TFMain::ImgBtn9Click() { ShellOpen(Settings().WebUrl); }
void TFMain::ImgBtn10Click() { ShellOpen(Settings().ForumUrl); }
void TFMain::ImgBtn4Click() { ShellOpen(Settings().FeaturesUrl); }
void TFMain::ImgBtn5Click() { ShellOpen(Settings().FacebookUrl); }
void TFMain::DBAdvSmoothLabel4Click() { ShellOpen(kDesignerPage); }
void TFMain::Label5Click() { close(); }
void TFMain::Label5MouseEnter() { Label5->SetTextColor(clSilver); }
void TFMain::Label5MouseLeave() { Label5->SetTextColor(clInactiveCaptionText); }

void TFMain::FormMouseDown(int x, int y) {
  Dragging = true;
  DragX = x;
  DragY = y;
}

void TFMain::FormMouseMove(int x, int y) {
  if (!Dragging) return;
  move(pos().x() + x - DragX, pos().y());
  move(pos().x(), pos().y() + y - DragY);
}

void TFMain::FormMouseUp() { Dragging = false; }

void TFMain::SetStatus(const std::string& status, const std::string& detail) {
  DBAdvSmoothLabel1->SetCaption(status);
  DBAdvSmoothLabel2->SetCaption(FittedCaption(*DBAdvSmoothLabel2, detail));
}

void TFMain::SetFileMax(std::int32_t value) { ALProgressBar3->SetMax(value); }
void TFMain::SetOverallMax(std::int32_t value) { ALProgressBar1->SetMax(value); }
void TFMain::SetFilePosition(std::int32_t value) { ALProgressBar3->SetPosition(value); }
void TFMain::SetOverallPosition(std::int32_t value) { ALProgressBar1->SetPosition(value); }

void TFMain::HideIdleControls() {
  for (QWidget* control :
       {static_cast<QWidget*>(DBAdvSmoothLabel4), static_cast<QWidget*>(ALProgressBar2),
        static_cast<QWidget*>(ImgBtn1), static_cast<QWidget*>(ImgBtn2)}) {
    control->hide();
  }
}

void TFMain::ShowIdleControls() {
  for (QWidget* control : {static_cast<QWidget*>(DBAdvSmoothLabel4), static_cast<QWidget*>(ImgBtn1),
                           static_cast<QWidget*>(ImgBtn2), static_cast<QWidget*>(ALProgressBar2)}) {
    control->show();
  }
}

void TFMain::NotifyUpdated() {
  CoolTrayIcon1->ShowMainForm();
  CoolTrayIcon1->ShowBalloonHint(Settings().LauncherTitle, kUpdatedText,
                                 TTrayIcon::BalloonKind::Info, 10);
}

void TFMain::NotifyFailed(const std::string& reason) {
  CoolTrayIcon1->ShowMainForm();
  CoolTrayIcon1->ShowBalloonHint(Settings().LauncherTitle, std::string(kFailedText) + reason,
                                 TTrayIcon::BalloonKind::Warning, 10);
}

void TFMain::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(ToQRgb(clBtnFace)));
  painter.drawImage(0, 0, background_);
}

void TFMain::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  FormMouseDown(at.x(), at.y());
}

void TFMain::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  FormMouseMove(at.x(), at.y());
}

void TFMain::mouseReleaseEvent(QMouseEvent*) { FormMouseUp(); }

void TFMain::closeEvent(QCloseEvent* event) {
  FormClose();
  event->accept();
  // Closing the main window ends the program, whatever else is still shown.
  if (Application() != nullptr) Application()->Terminate();
}

void TFMain::showEvent(QShowEvent* event) {
  if (!centred_ && screen() != nullptr) {
    centred_ = true;
    move(screen()->availableGeometry().center() - rect().center());
  }
  QWidget::showEvent(event);
}

}  // namespace tarn
