/*
 * Builds and runs the launcher's borderless window, whose background picture also gives its
 * outline. The constructor makes the controls and then loads the settings; Timer1's first tick
 * fills the captions and starts an update run, and the check button starts one with a full check.
 * The form passes itself to the run, and its status, bar, idle-control and Notify methods put
 * progress on the screen. Clicks and ticks go through RunHandler, which passes their errors to the
 * application. Handlers read the global LauncherSettings through Settings() until DoClose frees
 * it.
 */
#include "app/MainWindow.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <vector>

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
#include "platform/gui/PaintTarget.h"
#include "platform/gui/Shell.h"
#include "platform/gui/SmoothLabel.h"
#include "platform/gui/Timer.h"
#include "platform/gui/TrayIcon.h"
#include "platform/os/Errors.h"
#include "support/RunLog.h"
#include "support/RunProgram.h"

namespace tarn {
namespace {

constexpr const char* kUpdatedText = "Files have been updated !\rEnjoy your stay in our server !";
// The trailing \r puts a line break before the reason that NotifyFailed appends.
constexpr const char* kFailedText = "Update Failed\r";

// A button with its normal picture also as the pressed one, and a brighter one
// for hovering.
TImgBtn* MakeButton(TForm& form, TRect bounds, const char* normal, const char* hover,
                    bool handCursor) {
  auto* button = form.Make<TImgBtn>();
  button->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
  TPicture picture;
  picture.LoadFromResource(normal);
  button->SetPic(picture);
  button->SetPicDown(picture);
  picture.LoadFromResource(hover);
  button->SetPicUp(picture);
  button->SetCursor(handCursor ? TCursor::crHandPoint : TCursor::crArrow);
  return button;
}

TALProgressBar* MakeSkinnedBar(TForm& form, const TBitmap& bar, int position) {
  auto* progress = form.Make<TALProgressBar>();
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

// A face the captions ask for, with the free faces that stand in for it.
struct TFace {
  const char* name;
  int height;
  bool bold;
  TFontFallback fallback;
};

void SetFace(TFont& font, const TFace& face) {
  font.SetFace(face.name, face.fallback, face.height, face.bold);
}

TSmoothLabel* MakeLabel(TForm& form, TRect bounds, const TFace& face, TColor start, TColor end,
                        TSmoothLabel::Placement placement) {
  auto* label = form.Make<TSmoothLabel>();
  label->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
  SetFace(label->Font(), face);
  label->SetColors(start, end);
  label->SetPlacement(placement);
  return label;
}

// A toolkit's event delivery need not unwind cleanly (Qt's GUI libraries are
// built without exception support): a handler's error goes to the
// application's default handler before it can reach the toolkit.
void RunHandler(TFMain& form, void (TFMain::*handler)()) {
  try {
    (form.*handler)();
  } catch (const std::exception& error) {
    // With no application object there is no default handler to take the error, so it goes on to
    // the caller.
    if (Application() == nullptr) throw;
    Application()->HandleException(error);
  }
}

// Turns a width and a height into the edges that TRect holds: At(641, 287, 151, 46) gives right
// 792 and bottom 333.
TRect At(int left, int top, int width, int height) {
  return {left, top, left + width, top + height};
}

// The event keeps a reference to the form, so the form must outlive the controls that carry it.
// The control that raised the event is ignored.
TNotifyEvent Bind(TFMain& form, void (TFMain::*handler)()) {
  return [&form, handler](TControl*) { RunHandler(form, handler); };
}

// The detail caption lies against the window's right edge: a text too long
// for it loses its middle, never the start of a path or the file's name.
std::string FittedCaption(TSmoothLabel& label, const std::string& text) {
  const int room = label.Width();
  if (MeasureText(label.Font(), text).width <= room) return text;
  constexpr std::string_view kEllipsis = "\u2026";
  // Where each character starts, and the end: the text is UTF-8.
  std::vector<std::size_t> starts;
  // A UTF-8 continuation byte has the form 10xxxxxx, so the mask leaves 0x80 and the byte is
  // passed over. The two bytes C3 A9 of one accented letter add a single start, and no cut can
  // fall between them.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  const std::size_t count = starts.size();
  // The extra entry makes starts[count] the end of the text: with keep 0 or 1 the tail is empty,
  // and substr may start at text.size().
  starts.push_back(text.size());
  // keep characters around the ellipsis, the start taking the odd one.
  const auto elided = [&](std::size_t keep) {
    // For the seven characters ABCDEFG, keep 5 gives head 3 and a tail from starts[5]: ABC, the
    // ellipsis, FG.
    const std::size_t head = (keep + 1) / 2;
    return text.substr(0, starts[head]) + std::string(kEllipsis) +
           text.substr(starts[count - (keep - head)]);
  };
  // Binary search for the largest keep that fits. tooMany starts at count because the whole text
  // was just measured as too wide. fits starts at 0 without being measured, so the bare ellipsis
  // is the result when nothing longer fits. With count 7 the first keep tried is 3 and, if that
  // fits, the next is 5.
  std::size_t fits = 0;
  std::size_t tooMany = count;
  while (tooMany - fits > 1) {
    const std::size_t keep = fits + (tooMany - fits) / 2;
    if (MeasureText(label.Font(), elided(keep)).width <= room) {
      fits = keep;
    } else {
      tooMany = keep;
    }
  }
  return elided(fits);
}

TIcon ProgramIcon() {
  TIcon icon;
  for (const char* path : artwork::kIcons) icon.images.push_back(LoadImageResource(path));
  return icon;
}

}  // namespace

TFMain::TFMain(TProgressChannel& channel) : channel_(channel) {
  // Comes before the first pictures are loaded, by ProgramIcon and CreateControls. FormCreate
  // comes last because it may stop Timer1 and takes the background from Image1, both made in
  // CreateControls.
  InitArtwork();
  SetBorderless(true);
  SetClientSize(832, 421);
  SetCentredOnFirstShow(true);
  SetIcon(ProgramIcon());
  SetCursor(TCursor::crArrow);
  CreateControls();
  FormCreate();
}

TFMain::~TFMain() = default;

void TFMain::CreateControls() {
  using Placement = TSmoothLabel::Placement;
  Image1 = Make<TImage>();
  Image1->SetBounds(0, 0, 889, 721);
  // Hidden because it only carries the background picture: ApplyBackgroundAndShape takes the image
  // from it and Paint draws that.
  Image1->Hide();
  Image1->Picture().LoadFromResource(artwork::kBackground);

  ImgBtn1 = MakeButton(*this, At(641, 287, 151, 46), artwork::kPlay, artwork::kPlayHover, true);
  ImgBtn2 = MakeButton(*this, At(37, 287, 151, 46), artwork::kCheckFiles, artwork::kCheckFilesHover,
                       true);
  ImgBtn9 = MakeButton(*this, At(12, 48, 204, 55), artwork::kWebsite, artwork::kWebsiteHover, true);
  ImgBtn10 = MakeButton(*this, At(12, 105, 204, 55), artwork::kForum, artwork::kForumHover, true);
  ImgBtn4 =
      MakeButton(*this, At(12, 162, 204, 55), artwork::kFeatures, artwork::kFeaturesHover, false);
  ImgBtn5 =
      MakeButton(*this, At(12, 218, 204, 55), artwork::kFacebook, artwork::kFacebookHover, false);

  TBitmap bar;
  bar.LoadFromResource(artwork::kBar);
  // Both bars get the same bounds. ALProgressBar2 is made full, for the idle window; once
  // HideIdleControls hides it, ALProgressBar1 with the overall progress is left in its place.
  ALProgressBar1 = MakeSkinnedBar(*this, bar, 0);
  ALProgressBar2 = MakeSkinnedBar(*this, bar, 100);

  const TFace statusFace{"Constantia", 15, false, TFontFallback::kSerif};
  DBAdvSmoothLabel1 = MakeLabel(*this, At(15, 385, 401, 20), statusFace, RGB(225, 227, 226),
                                RGB(58, 64, 64), Placement::BottomLeft);
  DBAdvSmoothLabel2 = MakeLabel(*this, At(435, 385, 380, 20), statusFace, RGB(225, 227, 226),
                                RGB(58, 64, 64), Placement::BottomRight);
  ALProgressBar3 = Make<TALProgressBar>();  // its own defaults
  // A top of 490 lies below the client height of 421, so the per-file progress this bar is given
  // does not appear in the window.
  ALProgressBar3->SetBounds(180, 490, 200, 20);
  DBAdvSmoothLabel3 =
      MakeLabel(*this, At(215, 10, 411, 40), {"Sylfaen", 27, true, TFontFallback::kSerif},
                RGB(185, 124, 43), RGB(185, 124, 43), Placement::BottomCenter);
  // Spans x 360 to 466 and so overlaps both status captions, which end at 416 and start at 435.
  // HideIdleControls takes it out of their way.
  DBAdvSmoothLabel4 =
      MakeLabel(*this, At(360, 392, 106, 21), {"Myriad Pro", 11, false, TFontFallback::kSans},
                RGB(58, 64, 64), RGB(58, 64, 64), Placement::BottomRight);
  DBAdvSmoothLabel4->SetCaption("Designed by Pellam");
  DBAdvSmoothLabel4->SetCursor(TCursor::crHandPoint);

  Label5 = Make<TLabel>();
  Label5->SetBounds(800, 20, 7, 13);
  Label5->SetCaption("X");
  SetFace(Label5->Font(), {"Myriad Pro Light", 11, true, TFontFallback::kSans});
  Label5->SetTextColor(clInactiveCaptionText);
  Label5->SetCursor(TCursor::crHandPoint);

  Timer1 = std::make_unique<TTimer>();
  Timer1->SetInterval(1000);
  CoolTrayIcon1 = std::make_unique<TTrayIcon>(*this, ProgramIcon());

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
  Timer1->OnTimer = [this] { RunHandler(*this, &TFMain::Timer1Timer); };
  Timer1->Start();
}

void TFMain::FormCreate() {
  if (!LoadSettings()) {
    // CreateControls has already started the timer. It is stopped before the message box, whose
    // own event loop could otherwise deliver a tick and start a run without options.ini.
    Timer1->Stop();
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
  // The outline is computed from the same image that Paint draws, so a change of picture must go
  // through here to keep the two matched.
  background_ = Image1->Picture().Image();
  SetShape(ShapeFromKeyColour(background_));
  Invalidate();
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
  // Stopped first, so that there is one tick only: if a later line threw, a running timer would
  // repeat the error every second.
  Timer1->Stop();
  DBAdvSmoothLabel3->SetCaption(Settings().LauncherTitle);
  DBAdvSmoothLabel1->SetCaption("");
  DBAdvSmoothLabel2->SetCaption("");
  CoolTrayIcon1->SetHint(Settings().TrayIconName);
  StartUpdateRun(false);
}

bool TFMain::StartUpdateRun(bool forceFullCheck) {
  // The tarn:: is needed, since inside the class the plain name finds this member and not the free
  // function. StartedByUpdateScript is read at this point, not in the constructor, because
  // RunLauncher sets it after the form is built.
  return tarn::StartUpdateRun(Settings(), channel_, *this, {forceFullCheck, StartedByUpdateScript});
}

void TFMain::ImgBtn1Click() {
  // A reference into the settings, which closing the window frees, so its last use must come
  // before Close().
  const std::string& startFile = Settings().StartFile;
  try {
    RunProgram(Settings().BaseDir + startFile);
  } catch (const EInOutError& error) {
    // The window stays: the player can check the files and try again.
    LogLine("Play: cannot start " + startFile + ": " + error.Message());
    // A non-zero code is shown as the system's text for it; with zero there is no system error to
    // look up, and the exception's own message is shown.
    const int code = error.ErrorCode();
    ShowMessage("Cannot start " + startFile + ":\n" +
                (code != 0 ? SysErrorMessage(code) : error.Message()));
    return;
  }
  LogLine("Play: started " + startFile);
  Close();
}

// True asks for the full check; the run that Timer1Timer starts passes false.
void TFMain::ImgBtn2Click() { StartUpdateRun(true); }
void TFMain::ImgBtn9Click() { ShellOpen(Settings().WebUrl); }
void TFMain::ImgBtn10Click() { ShellOpen(Settings().ForumUrl); }
void TFMain::ImgBtn4Click() { ShellOpen(Settings().FeaturesUrl); }
void TFMain::ImgBtn5Click() { ShellOpen(Settings().FacebookUrl); }
void TFMain::DBAdvSmoothLabel4Click() { ShellOpen(kDesignerPage); }
void TFMain::Label5Click() { Close(); }
void TFMain::Label5MouseEnter() { Label5->SetTextColor(clSilver); }
void TFMain::Label5MouseLeave() { Label5->SetTextColor(clInactiveCaptionText); }

void TFMain::FormMouseDown(int x, int y) {
  Dragging = true;
  DragX = x;
  DragY = y;
}

void TFMain::FormMouseMove(int x, int y) {
  if (!Dragging) return;
  // DragX and DragY stay at the point of the press, relative to the window, so each move shifts
  // the window by the distance from that point. With the window at 400, 300 and the press at 100,
  // 50, a move to 103, 48 sets x to 403 and then y to 298. The second call reads Position() again
  // and so keeps the new x.
  MoveTo({Position().X + x - DragX, Position().Y});
  MoveTo({Position().X, Position().Y + y - DragY});
}

void TFMain::FormMouseUp() { Dragging = false; }

void TFMain::SetStatus(const std::string& status, const std::string& detail) {
  DBAdvSmoothLabel1->SetCaption(status);
  // Only the detail is shortened to its label's width; the status is set as it comes.
  DBAdvSmoothLabel2->SetCaption(FittedCaption(*DBAdvSmoothLabel2, detail));
}

void TFMain::SetFileMax(std::int32_t value) { ALProgressBar3->SetMax(value); }
void TFMain::SetOverallMax(std::int32_t value) { ALProgressBar1->SetMax(value); }
void TFMain::SetFilePosition(std::int32_t value) { ALProgressBar3->SetPosition(value); }
void TFMain::SetOverallPosition(std::int32_t value) { ALProgressBar1->SetPosition(value); }

void TFMain::HideIdleControls() {
  // With these hidden, Play and the check button cannot be clicked until ShowIdleControls runs.
  // The list spells out its element type because the pointers are of different classes and bare
  // braces could not deduce one.
  for (TControl* control :
       std::initializer_list<TControl*>{DBAdvSmoothLabel4, ALProgressBar2, ImgBtn1, ImgBtn2}) {
    control->Hide();
  }
}

void TFMain::ShowIdleControls() {
  for (TControl* control :
       std::initializer_list<TControl*>{DBAdvSmoothLabel4, ImgBtn1, ImgBtn2, ALProgressBar2}) {
    control->Show();
  }
}

// Both Notify methods read the title through Settings(), which throws once the window has closed,
// so they may be called only while it is open.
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

void TFMain::Paint(TPaintTarget& target) {
  // The fill comes first, so that an area the picture leaves uncovered still gets a defined
  // colour.
  target.FillRect(ClientRect(), clBtnFace);
  target.Draw({0, 0}, background_, background_.Rect());
}

// The button is not looked at: pressing any of them starts a drag, and releasing any ends it.
void TFMain::MouseDown(TMouseButton, int x, int y) { FormMouseDown(x, y); }

void TFMain::MouseMove(int x, int y) { FormMouseMove(x, y); }

void TFMain::MouseUp(TMouseButton, int, int) { FormMouseUp(); }

void TFMain::DoClose() {
  // The settings go before the application is told to end, so a handler that still runs after this
  // gets an exception from Settings() and not a stale reference.
  FormClose();
  if (Application() != nullptr) Application()->Terminate();
}

}  // namespace tarn
