#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/gui/MessageBox.h"
#include "platform/handover/Handover.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;

// A worker's report made while the window thread shows a modal box is served
// by the box's own message loop, on the window thread.
TEST(ModalHandover, ReportIsServedWhileAModalBoxIsOpen) {
  THandover handover;
  std::atomic<bool> reported{false};
  bool servedInsideBox = false;
  const auto windowThread = std::this_thread::get_id();
  bool onWindowThread = false;
  std::thread worker([&] {
    std::this_thread::sleep_for(50ms);
    handover.Synchronize([&] {
      servedInsideBox = QApplication::activeModalWidget() != nullptr;
      onWindowThread = std::this_thread::get_id() == windowThread;
    });
    reported = true;
  });
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box != nullptr && reported) box->accept();
  });
  closer.start(5);
  ShowMessage("modal");
  worker.join();
  EXPECT_TRUE(servedInsideBox);
  EXPECT_TRUE(onWindowThread);
}

}  // namespace
}  // namespace tarn
