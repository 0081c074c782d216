#include <gtest/gtest.h>

#include <QCoreApplication>

#include "platform/os/CommandInterpreter.h"

// Every test program runs on a real Qt event loop thread: the main thread.
int main(int argc, char** argv) {
  if (tarn::IsCommandInterpreterInvocation(argc, argv))
    return tarn::CommandInterpreterMain(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  QCoreApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
