#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/gui/Application.h"
#include "platform/os/CommandInterpreter.h"
#include "tests/common/TempDir.h"
#include "tests/common/XServer.h"

// Widget tests on a real X server: a private Xvfb display for the whole
// program, with the launcher's own application object on it.
int main(int argc, char** argv) {
  if (tarn::IsCommandInterpreterInvocation(argc, argv))
    return tarn::CommandInterpreterMain(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the cases needs no display.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  const auto x = std::make_unique<tarn::test::XServer>();
  ::setenv("DISPLAY", x->Display().c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  // No session bus: the tray icon docks in the X tray, as on a plain desktop.
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
  const tarn::test::TempDir state;
  ::setenv("XDG_STATE_HOME", state.Path().c_str(), 1);
  tarn::TApplication application(argc, argv);
  application.SetTitle("TarnUpdater");
  return RUN_ALL_TESTS();
}
