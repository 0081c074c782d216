#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tarn {

// The highest Serial of a verified patch list this machine has accepted, one
// record per patch server address, so that a server can never hand back an
// older signed list. Each address has its own small file in directory, named
// after the SHA-256 of the address (never the address itself), replaced
// whole by rename so that a crash leaves the old record or the new one.
//
// The address is taken as the run uses it: with a final "/" added when it
// has none.
class SerialStore {
 public:
  explicit SerialStore(std::filesystem::path directory) : directory_(std::move(directory)) {}

  // 0 when no list was accepted for patchUrl yet. A record that cannot be
  // read, or holds anything but a serial, raises EInOutError naming its
  // file: treating it as 0 would let an old list back in, so the run fails
  // until the record is repaired or deleted by hand.
  std::uint64_t Highest(std::string_view patchUrl) const;

  // Records serial for patchUrl unless a higher one is kept already. Raises
  // EInOutError when the record cannot be written.
  void Accept(std::string_view patchUrl, std::uint64_t serial) const;

  // The record's file for patchUrl.
  std::filesystem::path RecordPath(std::string_view patchUrl) const;

 private:
  std::filesystem::path directory_;
};

}  // namespace tarn
