/*
 * Builds a standard mutex and condition variable inside the raw native_ bytes of TMutex and
 * TConditionVariable. The constructors place the objects there, the other methods reach them
 * through Native and NativeCondition, and the destructors end them by hand.
 */
#include <condition_variable>
#include <new>

#include "platform/os/Mutex.h"

namespace tarn {
namespace {

// The array is declared as bytes, so std::launder is needed to reach the mutex living in it; valid
// only between placement new and the explicit destructor call.
std::mutex& Native(std::byte* storage) {
  return *std::launder(reinterpret_cast<std::mutex*>(storage));
}

std::condition_variable& NativeCondition(std::byte* storage) {
  return *std::launder(reinterpret_cast<std::condition_variable*>(storage));
}

}  // namespace

TMutex::TMutex() noexcept {
  static_assert(sizeof(std::mutex) <= sizeof(native_));
  new (native_) std::mutex;
}

TMutex::~TMutex() { Native(native_).~mutex(); }

void TMutex::lock() noexcept { Native(native_).lock(); }

void TMutex::unlock() noexcept { Native(native_).unlock(); }

bool TMutex::try_lock() noexcept { return Native(native_).try_lock(); }

TConditionVariable::TConditionVariable() noexcept {
  static_assert(sizeof(std::condition_variable) <= sizeof(native_));
  new (native_) std::condition_variable;
}

TConditionVariable::~TConditionVariable() { NativeCondition(native_).~condition_variable(); }

void TConditionVariable::NotifyOne() noexcept { NativeCondition(native_).notify_one(); }

void TConditionVariable::NotifyAll() noexcept { NativeCondition(native_).notify_all(); }

// The standard condition variable waits on the standard mutex inside ours,
// which the caller holds: it is adopted for the wait and handed back held.
void TConditionVariable::Wait(std::unique_lock<TMutex>& lock) {
  std::unique_lock inner(Native(lock.mutex()->native_), std::adopt_lock);
  NativeCondition(native_).wait(inner);
  // Gives up ownership without unlocking; otherwise inner would unlock here and the caller's lock
  // would unlock a second time.
  inner.release();
}

bool TConditionVariable::WaitUntil(std::unique_lock<TMutex>& lock, Clock::time_point deadline) {
  std::unique_lock inner(Native(lock.mutex()->native_), std::adopt_lock);
  NativeCondition(native_).wait_until(inner, deadline);
  inner.release();
  // The clock decides, not the wait's status: an early wake-up gives true, one after the deadline
  // false.
  return Clock::now() < deadline;
}

}  // namespace tarn
