#include "update/run/PositionMailbox.h"

namespace tarn {

void TPositionMailbox::Publish(Bar bar, std::int32_t value, TProgressChannel& channel) {
  Slot(bar).store(value, std::memory_order_release);
  if (scheduled_.exchange(true, std::memory_order_acq_rel)) return;
  // The post keeps the mailbox alive: the worker may be gone when it runs.
  channel.Post([self = shared_from_this()] { self->Apply(); });
}

void TPositionMailbox::Apply() {
  // Cleared first: a value published while this runs schedules another turn.
  scheduled_.store(false, std::memory_order_release);
  if (const auto value = file_.exchange(kNothing, std::memory_order_acq_rel); value != kNothing) {
    window_.SetFilePosition(static_cast<std::int32_t>(value));
  }
  if (const auto value = overall_.exchange(kNothing, std::memory_order_acq_rel);
      value != kNothing) {
    window_.SetOverallPosition(static_cast<std::int32_t>(value));
  }
}

}  // namespace tarn
