#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <chrono>

#include "platform/handover/Handover.h"

namespace tarn {
namespace {

// A frame: how long posted work waits, gathering what comes after it.
constexpr auto kFrame = std::chrono::milliseconds(16);

const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

}  // namespace

class THandover::Pump : public QObject {
 public:
  explicit Pump(THandover& owner) : owner_(owner) {}
  bool event(QEvent* e) override {
    if (e->type() != kWakeEvent) return QObject::event(e);
    owner_.Serve();
    return true;
  }

 private:
  THandover& owner_;
};

THandover::THandover() : pump_(std::make_unique<Pump>(*this)) {}

THandover::~THandover() = default;

void THandover::Wake() {
  // Qt takes ownership of the posted event.
  QCoreApplication::postEvent(pump_.get(), new QEvent(kWakeEvent));
}

void THandover::Post(std::function<void()> fn) {
  QMetaObject::invokeMethod(
      pump_.get(),
      [pump = pump_.get(), fn = std::move(fn)]() mutable {
        QTimer::singleShot(kFrame, pump, std::move(fn));
      },
      Qt::QueuedConnection);
}

}  // namespace tarn
