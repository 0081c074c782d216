#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "support/WriteRoom.h"
#include "update/fetch/DownloadOutcome.h"
#include "update/fetch/DownloadRetry.h"
#include "update/fetch/ServerGate.h"

namespace tarn {

// What one download tells whoever shows it. Either may be empty, and either
// may throw to abandon the download (its partial file is then left for the
// thrower to remove).
struct FetchObserver {
  // The body bytes received so far over every try; 0 again when the file
  // starts over.
  std::function<void(std::uint64_t received)> Received;
  // Before a retry, once a second: the seconds still to wait; 0 when over.
  std::function<void(std::chrono::seconds left)> Waiting;
};

// The most a body may hold: its listed size exactly when the size is exact (a
// signed list's, which the publisher writes itself), else that size and a
// margin of a quarter of it, at least 1 MiB.
struct BodyBound {
  std::uint64_t Listed = 0;
  bool Exact = false;
  std::uint64_t Most() const;
};

// What a download may use besides its address and target. Every field may
// stay empty.
struct FetchTerms {
  // A longer body ends the download as Oversized; so does one that is still
  // arriving past its listed size once the idle limit has passed (a trickle
  // cannot hold a run for the whole margin).
  std::optional<BodyBound> Bound;
  // Ends the download at once, in a connect, a read or a wait alike.
  std::stop_token Stop;
  // The connection limits of the servers, shared by a pass's downloads;
  // among the requests waiting there, lower Order goes first.
  TServerGates* Gates = nullptr;
  std::uint64_t Order = 0;
  // Asked before the body is written; none: the target's disk keeps its
  // free-space margin.
  TWriteRoom* Room = nullptr;
  // The waiting left to this file, shared by its tries at every mirror; none:
  // a budget of its own.
  TWaitBudget* Waits = nullptr;
};

// Fetches url into localPath. Passing failures are tried again with back-off,
// and a broken body resumes where it stopped. On failure localPath holds
// nothing of the body. Local file failures raise EInOutError.
DownloadOutcome FetchFile(const std::string& url, const std::string& localPath,
                          const FetchObserver& observer, const FetchTerms& terms = {});

// Fetches url into memory, never past terms.Bound (which it requires).
struct FetchedBytes {
  DownloadOutcome Outcome;
  std::string Bytes;  // the whole body when saved, else empty
};
FetchedBytes FetchBytes(const std::string& url, const FetchObserver& observer,
                        const FetchTerms& terms);

// relative fetched from mirrors[first], then from the others in turn, all
// within one file's waiting. A file that every server refuses is Permanent;
// one that some server sent larger than its bound (and none sent right) is
// Oversized; one that no server delivered is Failed, which may be the
// network's fault.
DownloadOutcome FetchFromMirrors(const std::vector<std::string>& mirrors, std::size_t first,
                                 const std::string& relative, const std::string& target,
                                 const FetchObserver& observer, const FetchTerms& terms = {});

}  // namespace tarn
