#pragma once

#include <string>

namespace tarn {

// How one entry of the download pass ended.
struct EntryResult {
  // ServerLost and DiskFull end the pass: the rest would fail the same way.
  // So does Oversized: a server that sends more than the list says does not
  // serve what the list describes.
  enum class Status { Installed, Failed, ServerLost, DiskFull, Oversized };
  Status Result = Status::Installed;
  std::string Reason;  // the player's words, e.g. "download failed: a.dat"
};

}  // namespace tarn
