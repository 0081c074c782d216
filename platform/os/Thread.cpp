#include "platform/os/Thread.h"

#include <thread>

namespace tarn {

void TThread::StartFreeOnTerminate(std::unique_ptr<TThread> thread,
                                   std::function<void()> released) {
  std::thread([self = std::move(thread), released = std::move(released)]() mutable {
    self->Execute();
    self.reset();
    if (released) released();
  }).detach();
}

}  // namespace tarn
