/*
 * Drives the launcher's window with Qt mouse events and with reports made from a worker thread,
 * then checks its controls, its settings and the game directory. The fixture writes an options.ini
 * into a fresh current directory, builds the window there and, at the end, waits for a run to
 * finish before it destroys the window. Tests with a patch server publish a patch set into a
 * directory which a local HTTP server serves, and pump events until the run has made the request
 * they look for. The cut-out shape is checked on a small drawn picture and again on the window's
 * own mask.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/LauncherSettings.h"
#include "app/MainWindow.h"
#include "app/WindowShape.h"
#include "controls/ALProgressBar.h"
#include "controls/ImgBtn.h"
#include "platform/gui/Application.h"
#include "platform/gui/Label.h"
#include "platform/gui/PaintTarget.h"
#include "platform/gui/SmoothLabel.h"
#include "platform/gui/Timer.h"
#include "platform/gui/TrayIcon.h"
#include "platform/gui/qt/Convert.h"
#include "platform/gui/qt/Widgets.h"
#include "platform/handover/Handover.h"
#include "platform/os/Errors.h"
#include "support/RunLog.h"
#include "tests/common/HttpTestServer.h"
#include "tests/common/PatchSet.h"
#include "tests/common/TempDir.h"
#include "tests/common/WaitUntil.h"
#include "tests/common/WorkerHarness.h"
#include "update/run/GFilesThread.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::Fault;
using test::HttpTestServer;
using test::PatchSet;
using test::Reply;
using test::TempDir;

// Handles events between looks at the condition, so that timers fire and a run's reports are
// served on this thread while the test waits. Returns false when the timeout passes with the
// condition unmet; a condition that already holds gives true without handling an event.
bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 20s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // The 5 ms bound one burst of events, so that the deadline is looked at again even when events
    // keep coming.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// Answers every modal message box with OK while it exists, noting each.
class MessageBoxAnswerer {
 public:
  struct Seen {
    QString title, text;
  };

  // A modal box holds its caller in a nested event loop, so the answer has to come from something
  // that loop serves, here a timer. Every 5 ms the handler looks for an active message box;
  // pressing its button ends the nested loop and lets the caller go on.
  MessageBoxAnswerer() {
    QObject::connect(&poll_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      // Noted before the click, which closes the box.
      seen_.push_back({box->windowTitle(), box->text()});
      box->button(QMessageBox::Ok)->click();
    });
    poll_.start(5);
  }
  const std::vector<Seen>& Boxes() const { return seen_; }

 private:
  QTimer poll_;
  std::vector<Seen> seen_;
};

// Stands in for the desktop's browser: every address the shell is asked to
// open, for web and file schemes alike.
class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  UrlRecorder() {
    // Qt finds the handler by the name "Open", which relies on Q_OBJECT and on the method being
    // Q_INVOKABLE. Renaming the method means changing this string too.
    for (const char* scheme : kSchemes) QDesktopServices::setUrlHandler(scheme, this, "Open");
  }
  ~UrlRecorder() override {
    // The handlers are registered for the whole process, so each scheme set in the constructor is
    // given back here.
    for (const char* scheme : kSchemes) QDesktopServices::unsetUrlHandler(scheme);
  }
  Q_INVOKABLE void Open(const QUrl& url) { opened.push_back(url.toString().toStdString()); }

  std::vector<std::string> opened;

 private:
  // With "file" in the list, a file address that reached the shell would be recorded and fail the
  // test instead of opening something on the machine.
  static constexpr const char* kSchemes[] = {"http", "https", "file"};
};

// One launcher window in a game directory of its own, made current. A run the
// test started is always over before the window goes.
class MainWindowTest : public ::testing::Test {
 protected:
  // With armed false the start timer is stopped at once, so no run starts.
  TFMain& Open(const std::string& options, bool armed = false) {
    // Has to be written before the window is built, because the constructor looks for options.ini
    // in the current directory.
    test::WriteFile(game_ / "options.ini", options);
    form_ = std::make_unique<TFMain>(handover_);
    // The timer fires only from an event loop, so it is stopped before the wait below starts
    // handling events.
    if (!armed) form_->Timer1->Stop();
    form_->Show();
    // EXPECT and not ASSERT, since an ASSERT returns without a value and this method has to return
    // the form.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&qt::QtWidget(*form_)));
    return *form_;
  }

  void TearDown() override {
    if (!test::WaitForRunToEnd()) {
      // A worker still reports to the window: leaving it be beats a crash.
      ADD_FAILURE() << "a run did not end";
      (void)form_.release();
    }
    form_.reset();
    // The application object outlives the test; a request left by a closed window would otherwise
    // reach the event loops of later tests.
    Application()->CancelTermination();
  }

  // Mouse events go to the native window and not to a chosen widget, so Qt itself works out which
  // control lies under the point. The handle exists only once the window has been shown.
  QWindow* Window() { return qt::QtWidget(*form_).windowHandle(); }
  void Click(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(Window(), button, {}, at);
  }
  void Click(const TControl* control) { Click(Geometry(control).center()); }
  static QRect Geometry(const TControl* control) { return qt::ToQRect(control->BoundsRect()); }

  // The order of these members matters. here_ needs the path of game_, and since destruction runs
  // backwards, the window goes before the handover it was given and the current directory is left
  // before its folder is removed.
  TempDir game_;
  test::ScopedCurrentDir here_{game_.Path()};
  THandover handover_;
  std::unique_ptr<TFMain> form_;
};

// A point of the window's surface that no control covers.
constexpr QPoint kUncovered(400, 200);

// The title and the hint are what the start timer's tick puts on the form, so the tests look for
// these same words in the caption and at the tray icon.
std::string Options(const std::string& patchUrl) {
  return "[main]\nLauncherTitle=Tarn Online\nPatchUrl=" + patchUrl + "\nTrayIconName=Tarn hint\n";
}

// One critical and one normal file tell the kinds of run apart: a normal run fetches core.dat and
// leaves extra.dat. A run asks for files.lst.bz2, so the number of requests for it shows how many
// runs there were.
TEST_F(MainWindowTest, StartTimerFiresOnceAfterASecondAndStartsANormalRun) {
  TempDir served;
  PatchSet patch(served.Path());
  patch.Add("files_critical", "data\\core.dat", "core v2");
  patch.Add("files_normal", "extra.dat", "extra");
  patch.Publish();
  HttpTestServer server;
  server.ServeDirectory(served.Path());

  // Started before the window is built, so the time measured includes the timer's whole wait.
  QElapsedTimer sinceStart;
  sinceStart.start();
  TFMain& form = Open(Options(server.Url("/")), true);
  // Marks both captions, so that finding them empty later proves the tick cleared them and not
  // that they were never set.
  form.DBAdvSmoothLabel1->SetCaption("stale");
  form.DBAdvSmoothLabel2->SetCaption("stale");

  // Run after the window's own handler, so it sees what the tick left before
  // any report of the run is served.
  struct AtTick {
    qint64 elapsedMs = 0;
    std::string title, status, detail, hint;
    bool runBusy = false;
  };
  std::vector<AtTick> ticks;
  // own is copied while the closure is made, before the assignment replaces the handler, so the
  // wrapper calls the window's handler and not itself.
  form.Timer1->OnTimer = [&, own = form.Timer1->OnTimer] {
    own();
    ticks.push_back({sinceStart.elapsed(), form.DBAdvSmoothLabel3->Caption(),
                     form.DBAdvSmoothLabel1->Caption(), form.DBAdvSmoothLabel2->Caption(),
                     form.CoolTrayIcon1->Hint(), GFilesThread::IsRunBusy()});
  };
  ASSERT_TRUE(PumpUntil([&] { return !ticks.empty(); }));
  // Timers may fire a little early; never long before their interval.
  EXPECT_GE(ticks[0].elapsedMs, 900);
  EXPECT_EQ(ticks[0].title, "Tarn Online");
  EXPECT_EQ(ticks[0].status, "");
  EXPECT_EQ(ticks[0].detail, "");
  EXPECT_EQ(ticks[0].hint, "Tarn hint");
  EXPECT_TRUE(ticks[0].runBusy);

  ASSERT_TRUE(test::WaitForRunToEnd());
  EXPECT_EQ(test::ReadFile(game_ / "data/core.dat"), "core v2");
  EXPECT_FALSE(fs::exists(game_ / "extra.dat")) << "a normal run skips normal files at Rev 0";
  // Longer than the timer's one second, so a timer that repeated would add a second entry to
  // ticks.
  test::ProcessEventsFor(1200ms);
  EXPECT_EQ(ticks.size(), 1u);
  EXPECT_EQ(server.RequestCount("/files.lst.bz2"), 1);
}

TEST_F(MainWindowTest, CheckFilesBeforeTheFirstTickMakesTheOnlyRunAndItIsForced) {
  TempDir served;
  PatchSet patch(served.Path());
  patch.Add("files_normal", "extra.dat", "extra");
  patch.Publish();
  HttpTestServer server;  // goes before the window does, ending the stalled run
  server.ServeDirectory(served.Path());
  server.Set("/extra.dat.bz2", Reply::Faulty(Fault::kStallMidBody, std::string(4096, 'x'), 100));

  TFMain& form = Open(Options(server.Url("/")), true);
  Click(form.ImgBtn2);
  EXPECT_TRUE(form.Timer1->Active()) << "check files leaves the start timer alone";
  // The tick sets the title and the hint, not the click, so both are still empty at this point.
  EXPECT_EQ(form.DBAdvSmoothLabel3->Caption(), "");
  EXPECT_EQ(form.CoolTrayIcon1->Hint(), "");

  ASSERT_TRUE(PumpUntil([&] { return server.RequestCount("/extra.dat.bz2") == 1; }))
      << "a forced run checks the normal files";
  // The timer stops with its first tick, so its going inactive shows that the tick has come.
  ASSERT_TRUE(PumpUntil([&] { return !form.Timer1->Active(); }));
  // Room for a second run, were one started, to ask for the list.
  test::ProcessEventsFor(500ms);
  EXPECT_EQ(server.RequestCount("/files.lst.bz2"), 1);
  EXPECT_EQ(form.DBAdvSmoothLabel3->Caption(), "Tarn Online") << "the tick's other steps still run";
}

// Both names end in ENOENT: the first lies in a directory that does not exist, the second is
// missing from one that does. The message repeats the start file as options.ini spells it,
// backslash included.
TEST_F(MainWindowTest, PlayThatCannotStartTheClientShowsTheErrorAndStaysOpen) {
  fs::create_directory(game_ / "client");
  for (const char* startFile : {"no-such-dir\\game.sh", "client\\missing.sh"}) {
    TFMain& form = Open("[main]\nStartFile=" + std::string(startFile) + "\n");
    // Has to exist before the click, because the box opens and is answered while the click is
    // being handled.
    MessageBoxAnswerer answerer;
    Click(form.ImgBtn1);
    ASSERT_EQ(answerer.Boxes().size(), 1u) << startFile;
    EXPECT_EQ(answerer.Boxes()[0].title, "TarnUpdater");
    EXPECT_EQ(answerer.Boxes()[0].text.toStdString(),
              "Cannot start " + std::string(startFile) + ":\n" + EInOutError(ENOENT).what());
    EXPECT_TRUE(form.Visible());
    EXPECT_FALSE(Application()->Terminated());
    EXPECT_EQ(fs::current_path(), game_.Path()) << "a later run still finds the game";
  }
}

TEST_F(MainWindowTest, PlayStartsTheClientFromItsOwnDirectoryAndCloses) {
  const fs::path client = game_ / "client";
  fs::create_directory(client);
  // The script writes its working directory to a file with a relative name, so both the place of
  // the file and its content tell where the client ran.
  test::WriteFile(client / "start.sh", "#!/bin/sh\npwd > started-in\n");
  ::chmod((client / "start.sh").c_str(), 0755);
  TFMain& form = Open("[main]\nStartFile=client\\start.sh\n");

  Click(form.ImgBtn1);
  EXPECT_FALSE(form.Visible());
  EXPECT_TRUE(Application()->Terminated());
  EXPECT_EQ(LauncherSettings, nullptr) << "closing releases the settings";
  ASSERT_TRUE(test::WaitUntil([&] { return fs::exists(client / "started-in"); }));
  // The shell creates the file before pwd writes to it, so the test waits for the closing newline
  // and cuts it off before comparing. equivalent() compares the directories themselves, so another
  // spelling of the path, through a symbolic link for instance, matches too.
  EXPECT_TRUE(test::WaitUntil([&] {
    const std::string dir = test::ReadFile(client / "started-in");
    return !dir.empty() && dir.back() == '\n' &&
           fs::equivalent(dir.substr(0, dir.size() - 1), client);
  }));
}

// Unpacked from a zip made on Windows: a folder whose own name holds "\\".
// The window finds its options.ini there, a run updates the game inside it,
// and Play starts the client from it.
TEST_F(MainWindowTest, AGameFolderWhoseNameHoldsABackslashIsUpdatedAndPlayed) {
  TempDir served;
  PatchSet patch(served.Path());
  patch.Add("files_critical", "system\\start.sh", "#!/bin/sh\npwd > started-in\n");
  patch.Publish();
  HttpTestServer server;
  server.ServeDirectory(served.Path());
  // The literal stands for the single name back\slash, as a backslash is an ordinary character in
  // a POSIX file name. In the patch set and in StartFile, by contrast, system\start.sh has to come
  // out as start.sh inside system.
  const fs::path folder = game_ / "back\\slash";
  fs::create_directories(folder);
  // Replaces the fixture's current directory until the test body ends, so options.ini has to be
  // found in the inner folder.
  test::ScopedCurrentDir inside(folder);
  MessageBoxAnswerer answerer;
  test::WriteFile(folder / "options.ini",
                  "[main]\nPatchUrl=" + server.Url("/") + "\nStartFile=system\\start.sh\n");
  // Built without Open, which would write options.ini to the outer directory and stop the timer;
  // here the timer itself has to start the run.
  form_ = std::make_unique<TFMain>(handover_);
  ASSERT_TRUE(form_->Timer1->Active()) << "options.ini was found";
  // The run has to have begun before its end is waited for, since before the tick there is no run
  // to wait for.
  ASSERT_TRUE(PumpUntil([&] { return server.RequestCount("/files.lst.bz2") == 1; }));
  ASSERT_TRUE(test::WaitForRunToEnd());
  ASSERT_TRUE(fs::exists(folder / "system/start.sh"))
      << test::ReadFile(LogFilePath()) << test::ListTree(game_.Path());
  EXPECT_FALSE(fs::exists(game_ / "back")) << "nothing went to back/slash";

  form_->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&qt::QtWidget(*form_)));
  Click(form_->ImgBtn1);
  EXPECT_TRUE(answerer.Boxes().empty());
  ASSERT_TRUE(test::WaitUntil([&] { return fs::exists(folder / "system/started-in"); }));
  EXPECT_TRUE(test::WaitUntil([&] {
    const std::string dir = test::ReadFile(folder / "system/started-in");
    return !dir.empty() && dir.back() == '\n' &&
           fs::equivalent(dir.substr(0, dir.size() - 1), folder / "system");
  }));
}

// The detail caption lies against the window's right edge: a text too long
// for it loses its middle, never the start of the path or the file's name.
TEST_F(MainWindowTest, ATooLongDetailCaptionKeepsItsStartAndItsEnd) {
  TFMain& form = Open("[main]\n");
  const std::string path =
      "data\\environment\\mountains\\northern_ridge\\textures\\northern_ridge_part001.tex";
  const std::string reason =
      "launcher update refused: the new build does not start (ended by signal 11)";
  for (const std::string& detail : {path, path + " (retrying in 12 s)", reason}) {
    SCOPED_TRACE(detail);
    form.SetStatus("Downloading..", detail);
    const std::string shown = form.DBAdvSmoothLabel2->Caption();
    // Measured with the label's own font, because the room a text needs depends on the font and
    // not just on its length.
    EXPECT_LE(MeasureText(form.DBAdvSmoothLabel2->Font(), shown).Width,
              form.DBAdvSmoothLabel2->Width());
    // Guards the case itself: if the whole text fitted, the checks on its two ends would prove
    // nothing.
    EXPECT_NE(shown, detail) << "too long to be shown whole";
    // For the plain path this asks for data\env at the start and _part001.tex, twelve characters,
    // at the end.
    EXPECT_EQ(shown.substr(0, 8), detail.substr(0, 8));
    EXPECT_TRUE(detail.ends_with(shown.substr(shown.size() - 12)));
  }
  form.SetStatus("Downloading..", "data\\core.dat");
  EXPECT_EQ(form.DBAdvSmoothLabel2->Caption(), "data\\core.dat") << "one that fits is kept whole";
}

// Five clicks leave three addresses. The empty ForumUrl and the file address in FeaturesUrl are
// dropped without a message, while DBAdvSmoothLabel4 opens kDesignerPage, which does not come from
// the options. The recorded order is that of the clicks.
TEST_F(MainWindowTest, WebLinksOpenConfiguredWebAddressesOnlyAndNeverComplain) {
  UrlRecorder browser;
  MessageBoxAnswerer answerer;
  TFMain& form = Open(
      "[main]\nWebUrl=https://tarn.example.org/news?id=7\nForumUrl=\n"
      "FeaturesUrl=file:///bin/sh\nFacebookUrl=http://facebook.example.com/tarn\n");
  for (const TControl* link : std::initializer_list<const TControl*>{
           form.ImgBtn9, form.ImgBtn10, form.ImgBtn4, form.ImgBtn5, form.DBAdvSmoothLabel4}) {
    Click(link);
  }
  EXPECT_EQ(browser.opened,
            (std::vector<std::string>{"https://tarn.example.org/news?id=7",
                                      "http://facebook.example.com/tarn", kDesignerPage}));
  EXPECT_TRUE(answerer.Boxes().empty());
  EXPECT_TRUE(form.Visible());
}

TEST_F(MainWindowTest, CloseMarkLightsUpUnderThePointerAndClosesTheWindow) {
  TFMain& form = Open("[main]\n");
  const QPoint mark = Geometry(form.Label5).center();
  EXPECT_EQ(form.Label5->TextColor(), clInactiveCaptionText);
  // Qt tells a control of the pointer's entry once the pointer was seen on
  // the window elsewhere.
  QTest::mouseMove(Window(), kUncovered);
  // The mark's colour follows the pointer: silver while it is over the mark, and the inactive
  // caption colour again once it has left.
  QTest::mouseMove(Window(), mark);
  EXPECT_EQ(form.Label5->TextColor(), clSilver);
  QTest::mouseMove(Window(), kUncovered);
  EXPECT_EQ(form.Label5->TextColor(), clInactiveCaptionText);

  Click(mark);
  EXPECT_FALSE(form.Visible());
  EXPECT_TRUE(Application()->Terminated());
}

TEST_F(MainWindowTest, ChannelReportsReachTheirControls) {
  TFMain& form = Open("[main]\n");
  // Made for its report methods alone, which the test calls from a worker in place of a run.
  GFilesThread channel(handover_, form);
  using Named = std::vector<std::pair<const char*, TControl*>>;
  // These four give way while a run works and come back with ShowIdleControls. The controls in
  // others must not be touched by the hiding.
  const Named idle = {{"credits", form.DBAdvSmoothLabel4},
                      {"idle bar", form.ALProgressBar2},
                      {"play", form.ImgBtn1},
                      {"check files", form.ImgBtn2}};
  const Named others = {{"website", form.ImgBtn9},
                        {"forum", form.ImgBtn10},
                        {"features", form.ImgBtn4},
                        {"facebook", form.ImgBtn5},
                        {"overall bar", form.ALProgressBar1},
                        {"file bar", form.ALProgressBar3},
                        {"status", form.DBAdvSmoothLabel1},
                        {"detail", form.DBAdvSmoothLabel2},
                        {"title", form.DBAdvSmoothLabel3},
                        {"close mark", form.Label5}};

  // The bars get different numbers, 1024 of 5000 for the file and 3 of 7 overall, so a report that
  // reached the wrong bar would show.
  test::RunOnWorker([&] {
    channel.HideIdleControls();
    channel.SetStatus("Downloading..", "data\\core.dat");
    channel.SetFileMax(5000);
    channel.SetFilePosition(1024);
    channel.SetOverallMax(7);
    channel.SetOverallPosition(3);
    channel.SetStatus("Downloading..", "data\\core.dat");  // positions arrive before it
  });
  for (const auto& [name, control] : idle) EXPECT_FALSE(control->Visible()) << name;
  for (const auto& [name, control] : others) EXPECT_TRUE(control->Visible()) << name;
  EXPECT_EQ(form.DBAdvSmoothLabel1->Caption(), "Downloading..");
  EXPECT_EQ(form.DBAdvSmoothLabel2->Caption(), "data\\core.dat");
  EXPECT_EQ(form.ALProgressBar3->Max(), 5000);
  EXPECT_EQ(form.ALProgressBar3->Position(), 1024);
  EXPECT_EQ(form.ALProgressBar1->Max(), 7);
  EXPECT_EQ(form.ALProgressBar1->Position(), 3);
  EXPECT_EQ(form.ALProgressBar2->Position(), 100) << "the idle bar stays full";

  test::RunOnWorker([&] { channel.ShowIdleControls(); });
  for (const auto& [name, control] : idle) EXPECT_TRUE(control->Visible()) << name;
}

TEST_F(MainWindowTest, NotifyUpdatedBringsTheWindowBackAndShowsTheBalloon) {
  // Seven characters more than the balloon's title keeps, so the check below sees it cut to the
  // first 63.
  const std::string title(70, 'T');
  TFMain& form = Open("[main]\nLauncherTitle=" + title + "\n");
  GFilesThread channel(handover_, form);
  const std::vector<std::pair<const char*, std::function<void()>>> away = {
      {"minimised", [&] { form.ShowMinimized(); }},
      {"hidden in the tray", [&] { form.Hide(); }},
  };
  // Each pass sends the window away in its own manner, and the second starts from the visible
  // window which the first notification brought back.
  for (const auto& [state, leave] : away) {
    leave();
    test::RunOnWorker([&] { channel.NotifyUpdated(); });
    EXPECT_TRUE(form.Visible()) << state;
    EXPECT_FALSE(form.Minimized()) << state;
    const TTrayIcon::Balloon& balloon = form.CoolTrayIcon1->LastBalloon();
    EXPECT_EQ(balloon.Title, title.substr(0, 63));
    EXPECT_EQ(balloon.Text, "Files have been updated !\rEnjoy your stay in our server !");
    EXPECT_EQ(balloon.Kind, TTrayIcon::BalloonKind::Info);
    EXPECT_EQ(balloon.TimeoutSeconds, 10);
  }
}

TEST_F(MainWindowTest, NotifyFailedBringsTheWindowBackWithAWarningNamingTheReason) {
  TFMain& form = Open("[main]\nLauncherTitle=Tarn\n");
  GFilesThread channel(handover_, form);
  form.Hide();
  test::RunOnWorker([&] { channel.NotifyFailed("patch server unreachable"); });
  EXPECT_TRUE(form.Visible());
  const TTrayIcon::Balloon& balloon = form.CoolTrayIcon1->LastBalloon();
  EXPECT_EQ(balloon.Title, "Tarn");
  // The worker's reason follows the fixed heading after a carriage return, the same line break as
  // in the balloon of a finished update.
  EXPECT_EQ(balloon.Text, "Update Failed\rpatch server unreachable");
  EXPECT_EQ(balloon.Kind, TTrayIcon::BalloonKind::Warning);
}

// press is a point in the window's coordinates; drags says whether moving with the button held
// there has to take the window along.
struct DragCase {
  const char* name;
  QPoint press;
  Qt::MouseButton button;
  bool drags;
};

// GoogleTest finds this through the argument's namespace and prints the case's name instead of the
// bytes of the struct.
void PrintTo(const DragCase& drag, std::ostream* out) { *out << drag.name; }

class DragTest : public MainWindowTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(DragTest, OnlyAPressOnTheUncoveredSurfaceDragsTheWindow) {
  // Takes the pointer off the control pressed, so that no left press clicks.
  const QPoint offset(30, 20);
  const DragCase& drag = GetParam();
  Open("[main]\n");
  auto pos = [this] { return qt::ToQPoint(form_->Position()); };
  const QPoint start = pos();

  QTest::mousePress(Window(), drag.button, {}, drag.press);
  QTest::mouseMove(Window(), drag.press + offset);
  // A press at 400,200 moved to 430,220 has to shift the window by exactly 30,20; a press on a
  // control has to leave it where it was.
  EXPECT_EQ(pos(), drag.drags ? start + offset : start);
  QTest::mouseRelease(Window(), drag.button, {}, drag.press + offset);
  // Read after the release, as from here on it matters only that the window stays put.
  const QPoint released = pos();
  // Moves the pointer with no button held; a drag still going on would pull the window along.
  QTest::mouseMove(Window(), drag.press);
  EXPECT_EQ(pos(), released) << "the drag ends with the button";
}

// On the uncovered surface all three buttons drag, while the presses on controls must not. The
// points are fixed places in the window, so a change of layout has to be followed here: 801,26
// must still hit the close mark. The names become part of the test names, which GoogleTest limits
// to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    MainWindow, DragTest,
    ::testing::Values(DragCase{"LeftOnSurface", kUncovered, Qt::LeftButton, true},
                      DragCase{"RightOnSurface", kUncovered, Qt::RightButton, true},
                      DragCase{"MiddleOnSurface", kUncovered, Qt::MiddleButton, true},
                      DragCase{"LeftOnPlay", {700, 320}, Qt::LeftButton, false},
                      DragCase{"RightOnPlay", {700, 320}, Qt::RightButton, false},
                      DragCase{"LeftOnWebsite", {200, 90}, Qt::LeftButton, false},
                      DragCase{"MiddleOnWebsite", {200, 90}, Qt::MiddleButton, false},
                      DragCase{"LeftOnTitle", {420, 40}, Qt::LeftButton, false},
                      DragCase{"LeftOnStatus", {200, 395}, Qt::LeftButton, false},
                      DragCase{"LeftOnIdleBar", {400, 360}, Qt::LeftButton, false},
                      DragCase{"RightOnCloseMark", {801, 26}, Qt::RightButton, false}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(WindowShape, EveryKeyColouredPixelIsCutOutAndNoOther) {
  const TPixel key = PixelRGB(255, 0, 255);
  TPixels picture({6, 4}, TPixelFormat::kRgb32);
  picture.Fill(PixelRGB(40, 30, 20));
  // Two holes side by side, one inside the picture, and one at its last pixel, 5,3, so both ends
  // of the scan are covered.
  for (const TPoint hole : {TPoint{0, 0}, TPoint{1, 0}, TPoint{3, 2}, TPoint{5, 3}}) {
    picture.SetPixel(hole.X, hole.Y, key);
  }
  picture.SetPixel(2, 0, key ^ 1);  // one bit away from the key: kept
  const TRegion shape = ShapeFromKeyColour(picture);
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      EXPECT_EQ(shape.Contains({x, y}), picture.Pixel(x, y) != key) << x << "," << y;
    }
  }
  // The holes take two corners but no whole row or column at the border, so the bounds are still
  // the full 6 by 4.
  EXPECT_EQ(shape.BoundingRect(), (TRect{0, 0, 6, 4}));
}

TEST_F(MainWindowTest, ShapeFromTheArtworkCutsTheFrameCornersAndKeepsTheControls) {
  TFMain& form = Open("[main]\n");
  const QRegion shape = qt::QtWidget(form).mask();
  // The four corners of the frame, and a point one column further right than the corners at 829.
  for (const QPoint outside :
       {QPoint(0, 0), QPoint(829, 0), QPoint(0, 420), QPoint(829, 420), QPoint(830, 200)}) {
    EXPECT_FALSE(shape.contains(outside)) << outside.x() << "," << outside.y();
  }
  for (const TControl* control : std::initializer_list<const TControl*>{
           form.ImgBtn1, form.ImgBtn2, form.ImgBtn9, form.ImgBtn10, form.ImgBtn4, form.ImgBtn5,
           form.Label5}) {
    // Subtracting the shape leaves the part of the control that is cut away; an empty rest means
    // that no pixel of it is lost.
    EXPECT_TRUE(QRegion(Geometry(control)).subtracted(shape).isEmpty())
        << Geometry(control).x() << "," << Geometry(control).y();
  }
  // The file bar is never seen, whatever it shows.
  form.SetFileMax(10);
  form.SetFilePosition(5);
  EXPECT_TRUE(shape.intersected(Geometry(form.ALProgressBar3)).isEmpty());
  // The bar lies beyond the window's rectangle altogether, not just in a part which the mask cuts
  // out.
  EXPECT_FALSE(qt::QtWidget(form).rect().intersects(Geometry(form.ALProgressBar3)));
}

}  // namespace
}  // namespace tarn

#include "MainWindowTest.moc"
