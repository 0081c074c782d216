#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>

#include "platform/os/CommandInterpreter.h"
#include "tests/common/TempDir.h"

// Every test program runs on a real Qt event loop thread: the main thread.
int main(int argc, char** argv) {
  if (tarn::IsCommandInterpreterInvocation(argc, argv))
    return tarn::CommandInterpreterMain(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  // The run log goes to a folder of the test program's own, never the user's.
  const tarn::test::TempDir state;
  ::setenv("XDG_STATE_HOME", state.Path().c_str(), 1);
  QCoreApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
