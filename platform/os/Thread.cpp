#include "platform/os/Thread.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace tarn {
namespace {

struct StartedThread {
  std::thread Thread;
  std::shared_ptr<std::atomic<bool>> Released;
};

struct StartedThreads {
  std::mutex Lock;
  std::vector<StartedThread> Threads;
};

// Never destroyed: a thread may still be started or reaped while the process exits.
StartedThreads& Started() {
  static auto* started = new StartedThreads;
  return *started;
}

}  // namespace

void TThread::StartFreeOnTerminate(std::unique_ptr<TThread> thread,
                                   std::function<void()> released) {
  // Threads of earlier runs are reaped here, so a window open for days keeps
  // no ended threads.
  JoinReleased();
  auto releasedFlag = std::make_shared<std::atomic<bool>>(false);
  std::lock_guard guard(Started().Lock);
  auto& threads = Started().Threads;
  threads.reserve(threads.size() + 1);  // so that keeping the thread cannot throw
  threads.push_back({std::thread([self = std::move(thread), released = std::move(released),
                                  releasedFlag]() mutable {
                       self->Execute();
                       self.reset();
                       // Set before released: whoever sees the release may join.
                       releasedFlag->store(true);
                       if (released) released();
                     }),
                     releasedFlag});
}

void TThread::JoinReleased() {
  std::vector<std::thread> ending;
  {
    std::lock_guard guard(Started().Lock);
    auto& threads = Started().Threads;
    ending.reserve(threads.size());  // so that nothing below throws
    const auto kept = std::stable_partition(threads.begin(), threads.end(),
                                            [](const StartedThread& t) { return !*t.Released; });
    for (auto it = kept; it != threads.end(); ++it) ending.push_back(std::move(it->Thread));
    threads.erase(kept, threads.end());
  }
  for (auto& thread : ending) thread.join();
}

}  // namespace tarn
