#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>
#include <cstdlib>

#include "platform/gui/Application.h"
#include "platform/os/CommandInterpreter.h"
#include "tests/common/TempDir.h"

// Widget tests run on Qt's offscreen platform unless a display is chosen, with
// the launcher's own application object.
int main(int argc, char** argv) {
  if (tarn::IsCommandInterpreterInvocation(argc, argv))
    return tarn::CommandInterpreterMain(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The run log goes to a folder of the test program's own, never the user's.
  const tarn::test::TempDir state;
  ::setenv("XDG_STATE_HOME", state.Path().c_str(), 1);
  tarn::TApplication application(argc, argv);
  application.SetTitle("TarnUpdater");
  return RUN_ALL_TESTS();
}
