#pragma once

#include <string>

namespace tarn {

// How one download ended. Converts to true only when the whole body was
// saved under the target name.
struct DownloadOutcome {
  enum class Kind {
    Saved,
    Failed,     // transient failures that ran out of tries or waiting, broken bodies, stalls
    Permanent,  // not worth another try at this address: 4xx, refused redirect, bad address
    Oversized,  // the body is larger than its bound: not what the list describes
    Stopped,    // called off through the caller's stop token
  };
  Kind Result = Kind::Failed;
  std::string Reason;  // plain words for the log: "HTTP 404", libcurl's error text, ...

  static DownloadOutcome Saved() { return {Kind::Saved, {}}; }
  static DownloadOutcome Failure(std::string reason) { return {Kind::Failed, std::move(reason)}; }
  static DownloadOutcome Refused(std::string reason) {
    return {Kind::Permanent, std::move(reason)};
  }
  explicit operator bool() const { return Result == Kind::Saved; }
};

}  // namespace tarn
