#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "update/fetch/DownloadOutcome.h"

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

// Fetches url into localPath. Passing failures are tried again with back-off,
// and a broken body resumes where it stopped. On failure localPath holds
// nothing of the body. Local file failures raise EInOutError.
DownloadOutcome FetchFile(const std::string& url, const std::string& localPath,
                          const FetchObserver& observer);

// relative fetched from mirrors[first], then from the others in turn. A file
// that every server refuses is Permanent; one that no server delivered is
// Failed, which may be the network's fault.
DownloadOutcome FetchFromMirrors(const std::vector<std::string>& mirrors, std::size_t first,
                                 const std::string& relative, const std::string& target,
                                 const FetchObserver& observer);

}  // namespace tarn
