#include "update/fetch/ServerGate.h"

#include <algorithm>
#include <utility>

#include "support/RunLog.h"

namespace tarn {
namespace {

// Successes in a row before the gate allows one connection more. A server
// that limits its clients is probed rarely: each probe costs one request.
constexpr std::size_t kSuccessesToGrow = 16;

}  // namespace

TServerGate::TServerGate(std::string server, std::size_t most)
    : server_(std::move(server)), most_(std::max<std::size_t>(most, 1)), limit_(most_) {}

std::size_t TServerGate::Limit() const {
  const std::lock_guard guard(lock_);
  return limit_;
}

std::optional<TServerGate::TSlot> TServerGate::Acquire(std::uint64_t order, std::stop_token stop) {
  std::unique_lock guard(lock_);
  const auto place = waiting_.insert(order);
  const bool through = changed_.wait(
      guard, std::move(stop), [&] { return inFlight_ < limit_ && *waiting_.begin() == order; });
  waiting_.erase(place);
  if (!through) {
    guard.unlock();
    changed_.notify_all();  // the next one waiting may be first now
    return std::nullopt;
  }
  ++inFlight_;
  TSlot slot(*this, epoch_, inFlight_);
  guard.unlock();
  changed_.notify_all();
  return slot;
}

void TServerGate::Release() {
  {
    const std::lock_guard guard(lock_);
    --inFlight_;
  }
  changed_.notify_all();
}

// Halves the connections in use, unless the gate was lowered since the slot
// was let through: one burst of busy answers lowers it once.
void TServerGate::Reduce(const TSlot& slot, std::size_t inUse) {
  if (slot.epoch_ != epoch_) return;
  const std::size_t lower = std::max<std::size_t>((std::min(limit_, inUse) + 1) / 2, 1);
  ++epoch_;
  successes_ = 0;
  if (lower == limit_) return;
  limit_ = lower;
  LogLine("server " + server_ + " busy: " + std::to_string(limit_) + " connections at most now");
}

TServerGate::TSlot::TSlot(TServerGate& gate, std::uint64_t epoch, std::size_t inFlight)
    : gate_(&gate), epoch_(epoch), inFlight_(inFlight) {}

TServerGate::TSlot::TSlot(TSlot&& other) noexcept
    : gate_(std::exchange(other.gate_, nullptr)),
      epoch_(other.epoch_),
      inFlight_(other.inFlight_) {}

TServerGate::TSlot::~TSlot() {
  if (gate_ != nullptr) gate_->Release();
}

void TServerGate::TSlot::Succeeded() {
  bool grown = false;
  {
    const std::lock_guard guard(gate_->lock_);
    TServerGate& gate = *gate_;
    if (++gate.successes_ >= kSuccessesToGrow && gate.limit_ < gate.most_) {
      ++gate.limit_;
      gate.successes_ = 0;
      grown = true;
    }
  }
  if (grown) gate_->changed_.notify_all();
}

TBusyAnswer TServerGate::TSlot::Busy() {
  const std::lock_guard guard(gate_->lock_);
  // Others in flight when it was sent or now: any of them may have taken
  // its place at the server.
  const std::size_t inUse = std::max(inFlight_, gate_->inFlight_);
  gate_->Reduce(*this, inUse);
  return inUse <= 1 ? TBusyAnswer::Count : TBusyAnswer::Repeat;
}

TServerGate& TServerGates::For(const std::string& server) {
  const std::lock_guard guard(lock_);
  auto& gate = gates_[server];
  if (!gate) gate = std::make_unique<TServerGate>(server, most_);
  return *gate;
}

}  // namespace tarn
