/*
 * Keeps a slim reader/writer lock and a condition variable directly in the native_ bytes of TMutex
 * and TConditionVariable, where zero-filling by the constructors is the whole set-up. The lock is
 * taken in exclusive mode throughout.
 */
#include <windows.h>

#include <algorithm>

#include "platform/os/Mutex.h"

namespace tarn {
namespace {

// Both start as all zero bytes (SRWLOCK_INIT, CONDITION_VARIABLE_INIT) and
// need no cleaning up.
SRWLOCK* Native(std::byte* storage) { return reinterpret_cast<SRWLOCK*>(storage); }

CONDITION_VARIABLE* NativeCondition(std::byte* storage) {
  return reinterpret_cast<CONDITION_VARIABLE*>(storage);
}

}  // namespace

TMutex::TMutex() noexcept : native_{} { static_assert(sizeof(SRWLOCK) <= sizeof(native_)); }

TMutex::~TMutex() = default;

void TMutex::lock() noexcept { ::AcquireSRWLockExclusive(Native(native_)); }

void TMutex::unlock() noexcept { ::ReleaseSRWLockExclusive(Native(native_)); }

bool TMutex::try_lock() noexcept { return ::TryAcquireSRWLockExclusive(Native(native_)) != 0; }

TConditionVariable::TConditionVariable() noexcept : native_{} {
  static_assert(sizeof(CONDITION_VARIABLE) <= sizeof(native_));
}

TConditionVariable::~TConditionVariable() = default;

void TConditionVariable::NotifyOne() noexcept { ::WakeConditionVariable(NativeCondition(native_)); }

void TConditionVariable::NotifyAll() noexcept {
  ::WakeAllConditionVariable(NativeCondition(native_));
}

// The sleep lets go of the lock and takes it again before returning; the final 0 asks for
// exclusive mode, matching lock().
void TConditionVariable::Wait(std::unique_lock<TMutex>& lock) {
  ::SleepConditionVariableSRW(NativeCondition(native_), Native(lock.mutex()->native_), INFINITE, 0);
}

bool TConditionVariable::WaitUntil(std::unique_lock<TMutex>& lock, Clock::time_point deadline) {
  // Rounded up: with 0.3 ms left this gives 1, where rounding down would give 0 and report the
  // deadline as passed too soon.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // A deadline already reached returns without ever letting go of the lock.
  if (left <= 0) return false;
  // INFINITE is one past the longest wait; a longer one ends early, as any
  // wait may.
  const auto wait = static_cast<DWORD>(std::min<long long>(left, INFINITE - 1));
  ::SleepConditionVariableSRW(NativeCondition(native_), Native(lock.mutex()->native_), wait, 0);
  // A wait cut short by the cap gives true here, so a caller's loop simply waits again.
  return Clock::now() < deadline;
}

}  // namespace tarn
