#include <gtest/gtest.h>

#include <QCoreApplication>

// Every test program runs on a real Qt event loop thread: the main thread.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QCoreApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
