#include "update/fetch/FetchFile.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <stdexcept>
#include <vector>

#include "platform/os/HttpHeaders.h"
#include "platform/os/Internet.h"
#include "platform/os/Paths.h"
#include "support/CreatedFiles.h"
#include "support/RunLog.h"
#include "update/fetch/BodySink.h"
#include "update/fetch/DownloadRetry.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;

constexpr const char* kUserAgent = "Ombrel_Updater";
constexpr std::size_t kReadSize = 1024;
constexpr std::size_t kDrainLimit = 64 * 1024;
constexpr std::uint64_t kLeastMargin = 1024 * 1024;
constexpr std::uint64_t kMarginFraction = 4;

// How one try ended.
struct TryEnd {
  enum class Kind { Complete, Retry, GiveUp, Oversized, Stopped };
  Kind Kind = Kind::Retry;
  std::string Reason;
  bool Progress = false;  // it added bytes to the file (a stall never counts)
  std::optional<std::chrono::seconds> RetryAfter;
  bool Counted = true;  // spends one of the file's tries (a busy server's answer may not)
};

TryEnd FromError(const TInternetError& error, bool progress) {
  TryEnd end{TryEnd::Kind::Retry, error.Reason,
             progress && error.Failure != TInternetFailure::Stalled, std::nullopt};
  if (error.Failure == TInternetFailure::Permanent) end.Kind = TryEnd::Kind::GiveUp;
  if (error.Failure == TInternetFailure::Stopped) end.Kind = TryEnd::Kind::Stopped;
  return end;
}

TryEnd Oversized(std::string reason) {
  return {TryEnd::Kind::Oversized, std::move(reason), false, std::nullopt};
}

// Reads a small error page to its end, so that the connection stays open for
// the next request; a larger one is dropped with its connection.
void Drain(TInternetUrl& handle) {
  std::array<char, kReadSize> buffer;
  std::size_t count = 0, drained = 0;
  while (drained < kDrainLimit && handle.Read(buffer.data(), buffer.size(), count) && count != 0) {
    drained += count;
  }
}

// A validator that If-Range accepts: a strong ETag, else the date.
std::string ValidatorOf(const TInternetUrl& handle) {
  if (auto tag = handle.Header("ETag"); tag && !tag->empty() && !tag->starts_with("W/")) {
    return *tag;
  }
  return handle.Header("Last-Modified").value_or("");
}

bool IsBusyStatus(int status) { return status == 503 || status == 429; }

// One file's download over as many tries as it takes. Bytes that arrived stay
// in the sink between tries, and a later try asks only for the rest.
class Fetch {
 public:
  Fetch(const std::string& url, TBodySink& body, const FetchObserver& observer,
        const FetchTerms& terms, TWaitBudget& waits)
      : url_(url),
        logName_(WithoutCredentials(url)),
        body_(body),
        observer_(observer),
        terms_(terms),
        waits_(waits),
        retry_(GetDownloadRetry()),
        gate_(terms.Gates != nullptr ? &terms.Gates->For(ServerOf(url)) : nullptr) {}

  DownloadOutcome Run();

 private:
  TryEnd TryOnce(TInternet& internet);
  TryEnd Answer(TInternetUrl& handle, std::optional<TServerGate::TSlot>& slot);
  TryEnd Receive(TInternetUrl& handle, const std::optional<TContentRange>& range);
  std::optional<TryEnd> Beyond(std::uint64_t size) const;
  std::optional<TryEnd> Lingering(std::uint64_t size);
  bool Continues(const TInternetUrl& handle, const std::optional<TContentRange>& range) const;
  TryEnd StartOver(std::string reason);
  std::uint64_t Have() const { return body_.Size(); }
  std::optional<DownloadOutcome> AfterFailure(const TryEnd& end, int attempt, int& fruitless);
  DownloadOutcome End(DownloadOutcome outcome, const std::string& why);
  bool WaitShowing(std::chrono::milliseconds delay);

  const std::string& url_;
  const std::string logName_;
  TBodySink& body_;
  const FetchObserver& observer_;
  const FetchTerms& terms_;
  TWaitBudget& waits_;
  const TDownloadRetry retry_;
  TServerGate* const gate_;
  std::uint64_t received_ = 0;          // over every try, for the observer
  std::string validator_;               // of the last whole answer
  std::optional<std::uint64_t> total_;  // the whole file's length, when announced
  std::uint64_t reached_ = 0;           // the most the file ever held
  // When the body went past its listed size, on the steady clock: like the
  // stall limits, a matter of the network, not of a wait.
  std::optional<std::chrono::steady_clock::time_point> pastListed_;
};

DownloadOutcome Fetch::Run() {
  TInternet internet(kUserAgent, GetInternetTimeouts(), terms_.Stop);
  int fruitless = 0;
  for (int attempt = 1;; ++attempt) {
    const TryEnd end = TryOnce(internet);
    switch (end.Kind) {
      case TryEnd::Kind::Complete:
        body_.Complete();
        if (attempt > 1)
          LogLine("download " + logName_ + ": complete after " + std::to_string(attempt) +
                  " tries");
        return DownloadOutcome::Saved();
      case TryEnd::Kind::GiveUp:
        return End(DownloadOutcome::Refused(end.Reason), " (not retried)");
      case TryEnd::Kind::Oversized:
        return End({DownloadOutcome::Kind::Oversized, end.Reason}, "");
      case TryEnd::Kind::Stopped:
        return End({DownloadOutcome::Kind::Stopped, end.Reason}, "");
      case TryEnd::Kind::Retry:
        break;
    }
    if (auto outcome = AfterFailure(end, attempt, fruitless)) return *outcome;
  }
}

// Waits as long as the failed try asks, unless the file has had its tries
// or its waiting, or is called off: then how the download ends.
std::optional<DownloadOutcome> Fetch::AfterFailure(const TryEnd& end, int attempt, int& fruitless) {
  const std::string tried = "download " + logName_ + ": try " + std::to_string(attempt);
  if (!end.Counted) {
    LogLine(tried + ": " + end.Reason + " from a busy server; again once it takes another request");
    return std::nullopt;
  }
  fruitless = end.Progress ? 0 : fruitless + 1;
  if (fruitless >= retry_.TriesWithoutProgress) {
    return End(
        DownloadOutcome::Failure(end.Reason),
        " (given up after " + std::to_string(fruitless) + " tries in a row without progress)");
  }
  // A try that gained bytes goes on at once, as a resuming tool does.
  thread_local std::mt19937 random(std::random_device{}());
  const auto wanted = end.Progress ? 0ms : RetryDelay(retry_, fruitless, end.RetryAfter, random);
  const auto delay = waits_.Take(wanted);
  if (wanted > 0ms && delay <= 0ms) {
    return End(DownloadOutcome::Failure(end.Reason),
               " (given up: this file waited " +
                   std::to_string(retry_.MaxWaitPerFile.count() / 1000) + " s in all)");
  }
  LogLine(tried + " failed: " + end.Reason + "; next try from byte " + std::to_string(Have()) +
          " in " + std::to_string(delay.count()) + " ms");
  if (!WaitShowing(delay)) return End({DownloadOutcome::Kind::Stopped, "stopped"}, "");
  return std::nullopt;
}

DownloadOutcome Fetch::End(DownloadOutcome outcome, const std::string& why) {
  LogLine("download " + logName_ + ": " + outcome.Reason + why);
  body_.Discard();
  return outcome;
}

TryEnd Fetch::TryOnce(TInternet& internet) {
  // Held for this try only: a wait before the next leaves the place to others.
  std::optional<TServerGate::TSlot> slot =
      gate_ != nullptr ? gate_->Acquire(terms_.Order, terms_.Stop) : std::nullopt;
  if (gate_ != nullptr && !slot) return {TryEnd::Kind::Stopped, "stopped", false, std::nullopt};
  const std::uint64_t offset = Have();
  std::vector<std::string> headers;
  if (offset > 0) {
    headers.push_back("Range: bytes=" + std::to_string(offset) + "-");
    if (!validator_.empty()) headers.push_back("If-Range: " + validator_);
  }
  TInternetError error;
  const auto handle = internet.OpenUrl(url_, headers, &error);
  if (handle) return Answer(*handle, slot);
  TryEnd end = FromError(error, false);
  // Turned away while others are in flight: the server may be busy, not gone.
  if (error.Failure == TInternetFailure::Dropped && slot) {
    end.Counted = slot->Busy() == TBusyAnswer::Count;
  }
  return end;
}

TryEnd Fetch::Answer(TInternetUrl& handle, std::optional<TServerGate::TSlot>& slot) {
  const int status = handle.Status();
  const std::uint64_t offset = Have();
  const std::string statusText = "HTTP " + std::to_string(status);
  switch (JudgeStatus(status)) {
    case StatusVerdict::Success:
      break;
    case StatusVerdict::Transient: {
      const auto retryAfter = handle.Header("Retry-After");
      Drain(handle);
      TryEnd end{TryEnd::Kind::Retry, statusText, false,
                 retryAfter ? ParseRetryAfter(*retryAfter, std::chrono::system_clock::now())
                            : std::nullopt};
      // A wait the server asked for is kept, whatever the gate says.
      if (IsBusyStatus(status) && slot) {
        end.Counted = slot->Busy() == TBusyAnswer::Count || end.RetryAfter.has_value();
      }
      return end;
    }
    case StatusVerdict::Permanent:
      // The rest could not be served: the file changed under us.
      if (status == 416 && offset > 0) return StartOver(statusText + " for the rest of the file");
      Drain(handle);
      return {TryEnd::Kind::GiveUp, statusText, false, std::nullopt};
  }

  std::optional<TContentRange> range;
  if (status == 206) {
    range = ParseContentRange(handle.Header("Content-Range").value_or(""));
    if (!Continues(handle, range)) {
      return StartOver("the partial answer does not continue at byte " + std::to_string(offset));
    }
  } else {
    if (offset > 0) {
      LogLine("download " + logName_ + ": the server sent the whole file again");
      StartOver({});
    }
    validator_ = ValidatorOf(handle);
    total_ = ParseContentLength(handle.Header("Content-Length").value_or(""));
  }
  const auto announced = range && range->Total ? range->Total : total_;
  if (announced) {
    if (auto over = Beyond(*announced)) return *over;
  }
  TryEnd end = Receive(handle, range);
  if (end.Kind == TryEnd::Kind::Complete && slot) slot->Succeeded();
  return end;
}

// Nothing when a body of size bytes is within the bound.
std::optional<TryEnd> Fetch::Beyond(std::uint64_t size) const {
  if (!terms_.Bound || size <= terms_.Bound->Most()) return std::nullopt;
  return Oversized("larger than listed: " + std::to_string(size) + " bytes where " +
                   std::to_string(terms_.Bound->Most()) + " are allowed");
}

// Nothing unless size bytes that arrived are past the listed size and have
// been arriving there for longer than the idle limit.
std::optional<TryEnd> Fetch::Lingering(std::uint64_t size) {
  if (!terms_.Bound || size <= terms_.Bound->Listed) return std::nullopt;
  const BodyBound& bound = *terms_.Bound;
  const auto now = std::chrono::steady_clock::now();
  if (!pastListed_) pastListed_ = now;
  const auto idle = GetInternetTimeouts().Idle;
  if (now - *pastListed_ > idle) {
    return Oversized("larger than listed: still arriving " + std::to_string(idle.count()) +
                     " ms past the " + std::to_string(bound.Listed) + " listed bytes");
  }
  return std::nullopt;
}

bool Fetch::Continues(const TInternetUrl& handle, const std::optional<TContentRange>& range) const {
  if (!range || range->First != Have()) return false;
  if (total_ && range->Total && *range->Total != *total_) return false;
  // A server that ignores If-Range still names its version.
  const auto tag = handle.Header("ETag");
  return !tag || validator_.empty() || validator_.front() != '"' || *tag == validator_;
}

TryEnd Fetch::Receive(TInternetUrl& handle, const std::optional<TContentRange>& range) {
  const std::uint64_t before = Have();
  std::array<char, kReadSize> buffer;
  std::size_t count = 0;
  bool intact = true;
  do {
    intact = handle.Read(buffer.data(), buffer.size(), count);
    if (auto over = Beyond(Have() + count)) return *over;
    if (auto over = Lingering(Have() + count)) return *over;
    body_.Write(buffer.data(), count);
    if (observer_.Received) observer_.Received(received_ += count);
  } while (count != 0);
  // Progress is a file longer than any try left it: a server that starts
  // over every time cannot hold the player forever.
  const bool gained = Have() > std::max(before, reached_);
  reached_ = std::max(reached_, Have());
  if (!intact) {
    body_.Flush();  // kept for the next try
    return FromError(handle.Error(), gained);
  }
  // A partial answer may stop short of the end.
  if (range && range->Total && range->Last + 1 < *range->Total) {
    body_.Flush();
    return {TryEnd::Kind::Retry,
            "the partial answer ended at byte " + std::to_string(range->Last + 1), gained,
            std::nullopt};
  }
  return {TryEnd::Kind::Complete, {}, gained, std::nullopt};
}

TryEnd Fetch::StartOver(std::string reason) {
  body_.Restart();
  validator_.clear();
  total_.reset();
  pastListed_.reset();
  received_ = 0;
  if (observer_.Received) observer_.Received(0);
  return {TryEnd::Kind::Retry, std::move(reason), false, std::nullopt};
}

// The observer can tell the player why nothing moves, counting down. False
// when the wait was called off.
bool Fetch::WaitShowing(std::chrono::milliseconds delay) {
  if (delay <= 0ms) return true;
  TWaitClock& clock = *retry_.Clock;
  const auto deadline = clock.Now() + delay;
  for (auto left = delay; left > 0ms;
       left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock.Now())) {
    const auto shown = std::chrono::ceil<std::chrono::seconds>(left);
    if (observer_.Waiting) observer_.Waiting(shown);
    if (!clock.SleepUntil(clock.Now() + (left - (shown - 1s)), terms_.Stop)) return false;
  }
  if (observer_.Waiting) observer_.Waiting(0s);
  return true;
}

}  // namespace

std::uint64_t BodyBound::Most() const {
  if (Exact) return Listed;
  return Listed + std::max(kLeastMargin, Listed / kMarginFraction);
}

DownloadOutcome FetchFile(const std::string& url, const std::string& localPath,
                          const FetchObserver& observer, const FetchTerms& terms) {
  // The client keeps no cache, so there is no cache entry to drop.
  TFileBodySink body(localPath, terms.Room);
  TWaitBudget ownWaits(GetDownloadRetry().MaxWaitPerFile);
  return Fetch(url, body, observer, terms, terms.Waits != nullptr ? *terms.Waits : ownWaits).Run();
}

FetchedBytes FetchBytes(const std::string& url, const FetchObserver& observer,
                        const FetchTerms& terms) {
  if (!terms.Bound) throw std::invalid_argument("FetchBytes needs a bound");
  TMemoryBodySink body;
  TWaitBudget ownWaits(GetDownloadRetry().MaxWaitPerFile);
  FetchedBytes fetched;
  fetched.Outcome =
      Fetch(url, body, observer, terms, terms.Waits != nullptr ? *terms.Waits : ownWaits).Run();
  if (fetched.Outcome) fetched.Bytes = body.Take();
  return fetched;
}

DownloadOutcome FetchFromMirrors(const std::vector<std::string>& mirrors, std::size_t first,
                                 const std::string& relative, const std::string& target,
                                 const FetchObserver& observer, const FetchTerms& terms) {
  TWaitBudget waits(GetDownloadRetry().MaxWaitPerFile);
  FetchTerms shared = terms;
  if (shared.Waits == nullptr) shared.Waits = &waits;
  DownloadOutcome outcome;
  bool allRefused = true, oversized = false;
  for (std::size_t tried = 0; tried < mirrors.size(); ++tried) {
    const std::string& mirror = mirrors[(first + tried) % mirrors.size()];
    outcome = FetchFile(mirror + relative, target, observer, shared);
    if (outcome || outcome.Result == DownloadOutcome::Kind::Stopped) return outcome;
    LogLine("not fetched from " + WithoutCredentials(mirror) + relative + ": " + outcome.Reason);
    DeleteFile(target);
    oversized |= outcome.Result == DownloadOutcome::Kind::Oversized;
    allRefused &= outcome.Result == DownloadOutcome::Kind::Permanent ||
                  outcome.Result == DownloadOutcome::Kind::Oversized;
  }
  if (oversized) {
    outcome.Result = DownloadOutcome::Kind::Oversized;
  } else {
    outcome.Result = allRefused ? DownloadOutcome::Kind::Permanent : DownloadOutcome::Kind::Failed;
  }
  return outcome;
}

}  // namespace tarn
