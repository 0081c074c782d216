#pragma once

#include <functional>

#include "platform/os/ProgressChannel.h"
#include "tests/common/TestHandover.h"

namespace tarn::test {

// Any progress channel with every report a blocking hand-over, positions
// included: the window sees each value the worker reports, in order. Tests
// that follow every step of a run use it; the launcher's own channel lets
// positions overtake one another.
class BlockingChannel : public TProgressChannel {
 public:
  explicit BlockingChannel(TProgressChannel& handover) : handover_(handover) {}
  using TProgressChannel::Synchronize;
  void Synchronize(void (*call)(void*), void* context) override {
    handover_.Synchronize(call, context);
  }
  void Post(std::function<void()> fn) override { handover_.Synchronize(fn); }

 private:
  TProgressChannel& handover_;
};

}  // namespace tarn::test
