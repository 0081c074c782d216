/*
 * Checks what the window's constructor makes of the options.ini in the current directory, of a
 * missing one, and of a mark file it cannot write. Each test prepares the directory, and where the
 * mark matters XDG_CONFIG_HOME too, before it builds the window. A message box opens inside the
 * constructor, so its answer has to be queued beforehand.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdlib>

#include "app/LauncherSettings.h"
#include "app/MainWindow.h"
#include "platform/gui/Application.h"
#include "platform/gui/Timer.h"
#include "platform/gui/qt/Widgets.h"
#include "platform/handover/Handover.h"
#include "tests/common/TempDir.h"
#include "update/run/GFilesThread.h"

namespace tarn {
namespace {

using test::ScopedCurrentDir;
using test::TempDir;

struct SeenBox {
  QString title, text;
  int buttons = 0;
};

// Answers the next modal message box with OK, noting what it showed.
void AnswerNextMessageBox(SeenBox& seen) {
  // The zero timer fires in the next event loop to run, which is the box's own, so this call
  // belongs right before the code that opens the box. It answers one box only, and seen is held by
  // reference, so it must live until then.
  QTimer::singleShot(0, [&seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.buttons = static_cast<int>(box->buttons().size());
    box->button(QMessageBox::Ok)->click();
  });
}

// Keeps the termination request from reaching later tests' event loops.
void DropTerminationRequest() { Application()->CancelTermination(); }

TEST(StartUp, MissingOptionsIniShowsTheMessageAndEndsWithoutARun) {
  TempDir dir;
  ScopedCurrentDir here(dir.Path());
  THandover handover;
  SeenBox seen;
  AnswerNextMessageBox(seen);
  TFMain form(handover);
  EXPECT_EQ(seen.title, "TarnUpdater");
  EXPECT_EQ(seen.text, "ERROR: options.ini Not Found !");
  EXPECT_EQ(seen.buttons, 1);
  EXPECT_TRUE(Application()->Terminated());
  EXPECT_FALSE(form.Timer1->Active());
  EXPECT_FALSE(GFilesThread::IsRunBusy());
  // Nothing may be left behind in a directory that holds no options.ini.
  EXPECT_EQ(test::ListTree(dir.Path()), "");
  DropTerminationRequest();
}

TEST(StartUp, ForumUrlZeroWritesTheInstalledMark) {
  TempDir dir, config;
  ::setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
  test::WriteFile(dir / "options.ini", "[main]\nLauncherTitle=Tarn\nForumUrl=0\n");
  ScopedCurrentDir here(dir.Path());
  THandover handover;
  TFMain form(handover);
  EXPECT_TRUE(form.Timer1->Active());
  // The file's name is the launcher title followed by options.ini, so Tarn gives Tarnoptions.ini,
  // and its lines end in CR LF.
  EXPECT_EQ(test::ReadFile(config / "TarnUpdater/Tarnoptions.ini"), "[main]\r\nInstalled=1\r\n");
  ::unsetenv("XDG_CONFIG_HOME");
}

// No directory can be made under /proc, so writing the mark fails. The failure is reported but not
// fatal: no termination is requested and the shape is still set.
TEST(StartUp, UnwritableInstalledMarkIsShownAndTheWindowStillOpens) {
  TempDir dir;
  ::setenv("XDG_CONFIG_HOME", "/proc/no-such-dir", 1);
  test::WriteFile(dir / "options.ini", "[main]\nLauncherTitle=T\nForumUrl=0\n");
  ScopedCurrentDir here(dir.Path());
  THandover handover;
  SeenBox seen;
  AnswerNextMessageBox(seen);
  TFMain form(handover);
  EXPECT_EQ(seen.title, "TarnUpdater");
  EXPECT_TRUE(seen.text.startsWith("Unable to write to Toptions.ini")) << seen.text.toStdString();
  EXPECT_FALSE(Application()->Terminated());
  EXPECT_FALSE(qt::QtWidget(form).mask().isEmpty()) << "the window keeps its shape";
  ::unsetenv("XDG_CONFIG_HOME");
}

// Joined as it stands, the title would give TarnUpdater/../../escapeoptions.ini, which lies beside
// the configuration folder and not in it. It has to end in the message for a failed write.
TEST(StartUp, TitleWithAPathNeverWritesOutsideTheConfigurationFolder) {
  TempDir dir, config;
  ::setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
  test::WriteFile(dir / "options.ini", "[main]\nLauncherTitle=../../escape\nForumUrl=0\n");
  ScopedCurrentDir here(dir.Path());
  THandover handover;
  SeenBox seen;
  AnswerNextMessageBox(seen);
  TFMain form(handover);
  EXPECT_TRUE(seen.text.startsWith("Unable to write to")) << seen.text.toStdString();
  EXPECT_EQ(test::ListTree(config.Path()), "");
  ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace tarn
