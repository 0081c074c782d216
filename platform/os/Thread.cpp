#include "platform/os/Thread.h"

#include <thread>

namespace tarn {

void TThread::StartFreeOnTerminate(std::unique_ptr<TThread> thread) {
  std::thread([self = std::move(thread)]() mutable {
    self->Execute();
    self.reset();
  }).detach();
}

}  // namespace tarn
