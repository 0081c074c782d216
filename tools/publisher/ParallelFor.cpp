/*
 * Shares out indexes through one atomic counter: each thread, the caller's included, takes the
 * next index until none is left or a task has thrown. The first exception is kept and raised again
 * after the pool is joined.
 */
#include "tools/publisher/ParallelFor.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace tarn::publish {

void ParallelFor(std::size_t count, unsigned threads,
                 const std::function<void(std::size_t)>& task) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr firstError;
  std::mutex errorMutex;
  const auto work = [&] {
    for (std::size_t i; !failed && (i = next++) < count;) {
      try {
        task(i);
      } catch (...) {
        const std::lock_guard lock(errorMutex);
        if (!firstError) firstError = std::current_exception();
        failed = true;
      }
    }
  };
  {
    std::vector<std::jthread> pool;
    // This thread is one of them.
    const std::size_t total = std::min<std::size_t>(std::max(threads, 1u), count);
    // For 8 threads and 3 tasks total is 3, so two are started here.
    for (std::size_t t = 1; t < total; ++t) pool.emplace_back(work);
    work();
  }
  // The pool was joined at the end of the block, so firstError needs no lock.
  if (firstError) std::rethrow_exception(firstError);
}

unsigned AvailableProcessors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0)
    return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
  return std::max(std::thread::hardware_concurrency(), 1u);
}

}  // namespace tarn::publish
