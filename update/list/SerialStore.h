#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "update/list/ListSignature.h"

namespace tarn {

// Whose lists a record counts: the publisher's key and the list's channel.
// Lists of one key and channel are one sequence, wherever they are served
// from.
struct ListSource {
  ListPublicKey Key{};
  std::string Channel;
};

// The highest Serial of a verified patch list this machine has accepted, one
// record per key and channel, so that a server can never hand back an older
// signed list. A record does not depend on the address the list came from
// (a mirror added to PatchUrl keeps it) and holds no address. Each record is
// a small file in directory named after the SHA-256 of key and channel,
// replaced whole by rename so that a crash leaves the old record or the new
// one.
class SerialStore {
 public:
  explicit SerialStore(std::filesystem::path directory) : directory_(std::move(directory)) {}

  // 0 when no list of source was accepted yet. A record that cannot be read,
  // or holds anything but a serial, raises EInOutError naming its file:
  // treating it as 0 would let an old list back in, so the run fails until
  // the record is repaired or deleted by hand.
  std::uint64_t Highest(const ListSource& source) const;

  // Records serial for source unless a higher one is kept already. Raises
  // EInOutError when the record cannot be written.
  void Accept(const ListSource& source, std::uint64_t serial) const;

  // The record's file for source.
  std::filesystem::path RecordPath(const ListSource& source) const;

  // Removes the records earlier launchers kept per patch address: none can
  // be told apart by key, and each holds the address, with any password it
  // carried. Returns the files that could not be removed, with the reason.
  std::vector<std::string> RemoveAddressRecords() const;

 private:
  std::filesystem::path directory_;
};

}  // namespace tarn
