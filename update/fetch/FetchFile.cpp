#include "update/fetch/FetchFile.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "platform/os/Errors.h"
#include "platform/os/FileStream.h"
#include "platform/os/HttpHeaders.h"
#include "platform/os/Internet.h"
#include "platform/os/Paths.h"
#include "support/CreatedFiles.h"
#include "support/RunLog.h"
#include "update/fetch/DownloadRetry.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kUserAgent = "Ombrel_Updater";
constexpr std::size_t kReadSize = 1024;
// Reads are gathered before they reach the file: one system call per 1024
// bytes would cost more than the transfer itself.
constexpr std::size_t kWriteSize = 64 * 1024;
constexpr std::size_t kDrainLimit = 64 * 1024;

// The local file, written in large pieces. What is still gathered when an
// error passes through is dropped with it.
class BodyFile {
 public:
  explicit BodyFile(const std::string& path) : file_(path, TFileMode::fmCreate) {
    gathered_.reserve(kWriteSize);
  }
  void Write(const char* data, std::size_t count) {
    if (gathered_.size() + count > kWriteSize) Flush();
    gathered_.insert(gathered_.end(), data, data + count);
  }
  void Flush() {
    file_.WriteBuffer(gathered_.data(), gathered_.size());
    written_ += gathered_.size();
    gathered_.clear();
  }
  // Empties the file for a body that starts over.
  void Restart() {
    gathered_.clear();
    file_.SetPosition(0);
    file_.SetSize(0);
    written_ = 0;
  }
  std::uint64_t Size() const { return written_ + gathered_.size(); }
  void Close() {
    Flush();
    file_.Close();
  }

 private:
  TFileStream file_;
  std::vector<char> gathered_;
  std::uint64_t written_ = 0;
};

// How one try ended.
struct TryEnd {
  enum class Kind { Complete, Retry, GiveUp };
  Kind kind = Kind::Retry;
  std::string reason;
  bool progress = false;  // it added bytes to the file (a stall never counts)
  std::optional<std::chrono::seconds> retryAfter;
};

TryEnd FromError(const TInternetError& error, bool progress) {
  const bool permanent = error.failure == TInternetFailure::Permanent;
  return {permanent ? TryEnd::Kind::GiveUp : TryEnd::Kind::Retry, error.reason,
          progress && error.failure != TInternetFailure::Stalled, std::nullopt};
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

// One file's download over as many tries as it takes. Bytes that arrived stay
// in the target file between tries, and a later try asks only for the rest.
class Fetch {
 public:
  Fetch(const std::string& url, const std::string& localPath, const FetchObserver& observer)
      : url_(url), logName_(WithoutCredentials(url)), localPath_(localPath), observer_(observer) {}

  DownloadOutcome Run();

 private:
  TryEnd TryOnce(TInternet& internet);
  TryEnd Receive(TInternetUrl& handle, const std::optional<TContentRange>& range);
  bool Continues(const TInternetUrl& handle, const std::optional<TContentRange>& range) const;
  TryEnd StartOver(std::string reason);
  std::uint64_t Have() const { return file_ ? file_->Size() : 0; }
  void Discard();
  void WaitShowing(std::chrono::milliseconds delay);

  const std::string& url_;
  const std::string logName_;
  const std::string& localPath_;
  const FetchObserver& observer_;
  std::uint64_t received_ = 0;          // over every try, for the observer
  std::optional<BodyFile> file_;        // created with the first body
  std::string validator_;               // of the last whole answer
  std::optional<std::uint64_t> total_;  // the whole file's length, when announced
  std::uint64_t reached_ = 0;           // the most the file ever held
};

DownloadOutcome Fetch::Run() {
  const TDownloadRetry retry = GetDownloadRetry();
  TInternet internet(kUserAgent);
  int fruitless = 0;
  for (int attempt = 1;; ++attempt) {
    const TryEnd end = TryOnce(internet);
    switch (end.kind) {
      case TryEnd::Kind::Complete:
        file_->Close();
        if (attempt > 1)
          LogLine("download " + logName_ + ": complete after " + std::to_string(attempt) +
                  " tries");
        return DownloadOutcome::Saved();
      case TryEnd::Kind::GiveUp:
        LogLine("download " + logName_ + ": " + end.reason + " (not retried)");
        Discard();
        return DownloadOutcome::Refused(end.reason);
      case TryEnd::Kind::Retry:
        break;
    }
    fruitless = end.progress ? 0 : fruitless + 1;
    if (fruitless >= retry.triesWithoutProgress) {
      LogLine("download " + logName_ + ": " + end.reason + " (given up after " +
              std::to_string(fruitless) + " tries in a row without progress)");
      Discard();
      return DownloadOutcome::Failure(end.reason);
    }
    // A try that gained bytes goes on at once, as a resuming tool does.
    thread_local std::mt19937 random(std::random_device{}());
    const auto delay = end.progress ? 0ms : RetryDelay(retry, fruitless, end.retryAfter, random);
    LogLine("download " + logName_ + ": try " + std::to_string(attempt) + " failed: " + end.reason +
            "; next try from byte " + std::to_string(Have()) + " in " +
            std::to_string(delay.count()) + " ms");
    WaitShowing(delay);
  }
}

TryEnd Fetch::TryOnce(TInternet& internet) {
  const std::uint64_t offset = Have();
  std::vector<std::string> headers;
  if (offset > 0) {
    headers.push_back("Range: bytes=" + std::to_string(offset) + "-");
    if (!validator_.empty()) headers.push_back("If-Range: " + validator_);
  }
  TInternetError error;
  const auto handle = internet.OpenUrl(url_, headers, &error);
  if (!handle) return FromError(error, false);

  const int status = handle->Status();
  const std::string statusText = "HTTP " + std::to_string(status);
  switch (JudgeStatus(status)) {
    case StatusVerdict::Success:
      break;
    case StatusVerdict::Transient: {
      const auto retryAfter = handle->Header("Retry-After");
      Drain(*handle);
      return {TryEnd::Kind::Retry, statusText, false,
              retryAfter ? ParseRetryAfter(*retryAfter, std::chrono::system_clock::now())
                         : std::nullopt};
    }
    case StatusVerdict::Permanent:
      // The rest could not be served: the file changed under us.
      if (status == 416 && offset > 0) return StartOver(statusText + " for the rest of the file");
      Drain(*handle);
      return {TryEnd::Kind::GiveUp, statusText, false, std::nullopt};
  }

  std::optional<TContentRange> range;
  if (status == 206) {
    range = ParseContentRange(handle->Header("Content-Range").value_or(""));
    if (!Continues(*handle, range)) {
      return StartOver("the partial answer does not continue at byte " + std::to_string(offset));
    }
  } else {
    if (offset > 0) {
      LogLine("download " + logName_ + ": the server sent the whole file again");
      StartOver({});
    }
    validator_ = ValidatorOf(*handle);
    total_ = ParseContentLength(handle->Header("Content-Length").value_or(""));
  }
  return Receive(*handle, range);
}

bool Fetch::Continues(const TInternetUrl& handle, const std::optional<TContentRange>& range) const {
  if (!range || range->first != Have()) return false;
  if (total_ && range->total && *range->total != *total_) return false;
  // A server that ignores If-Range still names its version.
  const auto tag = handle.Header("ETag");
  return !tag || validator_.empty() || validator_.front() != '"' || *tag == validator_;
}

TryEnd Fetch::Receive(TInternetUrl& handle, const std::optional<TContentRange>& range) {
  if (!file_) {
    NoteCreating(ToNativePath(localPath_));  // recorded before it exists
    file_.emplace(localPath_);
  }
  const std::uint64_t before = Have();
  std::array<char, kReadSize> buffer;
  std::size_t count = 0;
  bool intact = true;
  do {
    intact = handle.Read(buffer.data(), buffer.size(), count);
    file_->Write(buffer.data(), count);
    if (observer_.Received) observer_.Received(received_ += count);
  } while (count != 0);
  // Progress is a file longer than any try left it: a server that starts
  // over every time cannot hold the player forever.
  const bool gained = Have() > std::max(before, reached_);
  reached_ = std::max(reached_, Have());
  if (!intact) {
    file_->Flush();  // kept for the next try
    return FromError(handle.Error(), gained);
  }
  // A partial answer may stop short of the end.
  if (range && range->total && range->last + 1 < *range->total) {
    file_->Flush();
    return {TryEnd::Kind::Retry,
            "the partial answer ended at byte " + std::to_string(range->last + 1), gained,
            std::nullopt};
  }
  return {TryEnd::Kind::Complete, {}, gained, std::nullopt};
}

TryEnd Fetch::StartOver(std::string reason) {
  if (file_) file_->Restart();
  validator_.clear();
  total_.reset();
  received_ = 0;
  if (observer_.Received) observer_.Received(0);
  return {TryEnd::Kind::Retry, std::move(reason), false, std::nullopt};
}

// Part of a body is no file at all: nothing later should mistake it for one.
void Fetch::Discard() {
  if (!file_) return;
  file_.reset();
  DeleteFile(localPath_);
}

// The observer can tell the player why nothing moves, counting down.
void Fetch::WaitShowing(std::chrono::milliseconds delay) {
  if (delay <= 0ms) return;
  const auto deadline = Clock::now() + delay;
  for (auto left = delay; left > 0ms;
       left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())) {
    const auto shown = std::chrono::ceil<std::chrono::seconds>(left);
    if (observer_.Waiting) observer_.Waiting(shown);
    std::this_thread::sleep_for(left - (shown - 1s));
  }
  if (observer_.Waiting) observer_.Waiting(0s);
}

}  // namespace

DownloadOutcome FetchFile(const std::string& url, const std::string& localPath,
                          const FetchObserver& observer) {
  // The client keeps no cache, so there is no cache entry to drop.
  return Fetch(url, localPath, observer).Run();
}

DownloadOutcome FetchFromMirrors(const std::vector<std::string>& mirrors, std::size_t first,
                                 const std::string& relative, const std::string& target,
                                 const FetchObserver& observer) {
  DownloadOutcome outcome;
  bool allRefused = true;
  for (std::size_t tried = 0; tried < mirrors.size(); ++tried) {
    const std::string& mirror = mirrors[(first + tried) % mirrors.size()];
    outcome = FetchFile(mirror + relative, target, observer);
    if (outcome) return outcome;
    LogLine("not fetched from " + WithoutCredentials(mirror) + relative + ": " + outcome.Reason);
    DeleteFile(target);
    allRefused &= outcome.Result == DownloadOutcome::Kind::Permanent;
  }
  outcome.Result = allRefused ? DownloadOutcome::Kind::Permanent : DownloadOutcome::Kind::Failed;
  return outcome;
}

}  // namespace tarn
