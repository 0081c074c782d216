#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/os/ProgressChannel.h"
#include "update/run/ProgressReceiver.h"

namespace tarn {

// The latest position of each bar, published by the worker without waiting
// and applied by the window thread at its own pace: a report per 1024 bytes
// must not tie the download to a busy window thread.
class TPositionMailbox : public std::enable_shared_from_this<TPositionMailbox> {
 public:
  enum class Bar { File, Overall };

  explicit TPositionMailbox(ProgressReceiver& window) : window_(window) {}

  // Worker thread: keeps value as the bar's latest and makes sure the window
  // thread applies it within about a frame.
  void Publish(Bar bar, std::int32_t value, TProgressChannel& channel);
  // Window thread: hands what was published since the last call to the bars.
  void Apply();

 private:
  static constexpr std::int64_t kNothing = INT64_MIN;
  std::atomic<std::int64_t>& Slot(Bar bar) { return bar == Bar::File ? file_ : overall_; }

  ProgressReceiver& window_;
  std::atomic<std::int64_t> file_{kNothing};
  std::atomic<std::int64_t> overall_{kNothing};
  std::atomic<bool> scheduled_{false};
};

}  // namespace tarn
