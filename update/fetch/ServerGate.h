#pragma once

// How many requests go to one server at once. A server that limits its
// clients answers a request over the limit with 503 or 429, or refuses or
// resets its connection while others are in flight: that is congestion, not
// a failure. The gate then halves the number of connections to that server
// (never below one) and raises it again by one after every few successes, up
// to the most it started with. A request is tried again at once when the gate
// took connections away; only a request that was alone at the server spends
// one of the file's tries.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>

namespace tarn {

// What a busy answer means for the request that got it.
enum class TBusyAnswer {
  Repeat,  // others were in flight: the gate now allows fewer, try again when let through
  Count,   // it was alone at the server: a try like any failed one
};

class TServerGate {
 public:
  TServerGate(std::string server, std::size_t most);

  // One request's place at the server, held until it is destroyed.
  class TSlot {
   public:
    TSlot(TSlot&& other) noexcept;
    TSlot& operator=(TSlot&&) = delete;
    TSlot(const TSlot&) = delete;
    TSlot& operator=(const TSlot&) = delete;
    ~TSlot();

    // The whole body arrived.
    void Succeeded();
    // The server turned the request away as busy. A server that is gone
    // turns every request away: the gate is soon down to one connection,
    // where each answer is a try.
    TBusyAnswer Busy();

   private:
    friend class TServerGate;
    TSlot(TServerGate& gate, std::uint64_t epoch, std::size_t inFlight);
    TServerGate* gate_;
    std::uint64_t epoch_;   // the gate's reductions when this request was let through
    std::size_t inFlight_;  // requests in flight then, this one included
  };

  // Waits until the gate lets one more request through, the lowest order
  // first; nothing once stop is requested.
  std::optional<TSlot> Acquire(std::uint64_t order, std::stop_token stop);
  std::size_t Limit() const;

 private:
  void Release();
  void Reduce(const TSlot& slot, std::size_t inUse);

  const std::string server_;
  const std::size_t most_;
  mutable std::mutex lock_;
  std::condition_variable_any changed_;
  std::size_t limit_;
  std::size_t inFlight_ = 0;
  std::uint64_t epoch_ = 0;
  std::size_t successes_ = 0;  // since the limit last changed
  std::multiset<std::uint64_t> waiting_;
};

// The gates of one download pass, one per server, each starting at most
// connections.
class TServerGates {
 public:
  explicit TServerGates(std::size_t most) : most_(most) {}
  TServerGate& For(const std::string& server);

 private:
  const std::size_t most_;
  std::mutex lock_;
  std::map<std::string, std::unique_ptr<TServerGate>> gates_;
};

}  // namespace tarn
