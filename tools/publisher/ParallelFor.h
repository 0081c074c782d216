#pragma once

#include <cstddef>
#include <functional>

namespace tarn::publish {

// Runs task(i) for every i below count on up to threads threads, in order of
// i as threads come free. After the first exception no further task starts;
// it is rethrown here once all threads have stopped.
void ParallelFor(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& task);

// The processors this process may run on.
unsigned AvailableProcessors();

}  // namespace tarn::publish
