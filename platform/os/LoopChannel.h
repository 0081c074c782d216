#pragma once

// The progress channel without any toolkit: the front end's own thread runs
// RunWhile, which serves the worker's hand-overs and posted work until the
// front end is done. A download hands over often, so neither side sleeps
// while hand-overs come thick and fast: the worker spins briefly before it
// sleeps, and the loop thread, once it served one, looks for the next one a
// moment before it sleeps. Nothing spins unless a hand-over is under way.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

#include "platform/os/Mutex.h"
#include "platform/os/ProgressChannel.h"

namespace tarn {

class TLoopChannel : public TProgressChannel {
 public:
  using Clock = std::chrono::steady_clock;

  TLoopChannel() = default;
  TLoopChannel(const TLoopChannel&) = delete;
  TLoopChannel& operator=(const TLoopChannel&) = delete;

  // Worker thread: waits until the loop thread has run call. A hand-over made
  // while no thread runs RunWhile waits until one does.
  using TProgressChannel::Synchronize;
  void Synchronize(void (*call)(void*), void* context) override;
  // Runs fn on the loop thread one frame later, so that many posts cost the
  // loop one wake-up. Posts still pending when the loop ends are dropped.
  void Post(std::function<void()> fn) override;

  // Serves on the calling thread while keepRunning() holds; asks it after
  // every piece of work and at least every kCheckEvery. An error raised by a
  // posted function ends the loop and is raised here.
  void RunWhile(const std::function<bool()>& keepRunning);

  static constexpr std::chrono::milliseconds kFrame{16};
  static constexpr std::chrono::milliseconds kCheckEvery{20};

 private:
  struct Posted {
    Clock::time_point Due;
    std::function<void()> Fn;
  };

  bool RequestPending() const;
  void ServeRequest();
  void RunDuePosts();
  // Until a hand-over comes, the next post is due or kCheckEvery passed.
  void Sleep();

  TMutex callers_;  // one worker's hand-over at a time

  // Guards the request slot, the posts and the loop thread's sleep.
  TMutex mutex_;
  TConditionVariable loopWake_;
  TConditionVariable workerWake_;  // a sleeping worker's completion
  void (*call_)(void*) = nullptr;
  void* context_ = nullptr;
  std::exception_ptr error_;
  std::vector<Posted> posted_;

  std::atomic<std::uint32_t> requested_{0};  // sequence number of the last request
  std::atomic<std::uint32_t> completed_{0};  // sequence number of the last completion
  std::atomic<bool> sleeping_{false};        // the worker waits on workerWake_
};

}  // namespace tarn
