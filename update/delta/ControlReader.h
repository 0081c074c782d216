#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "update/delta/ControlNumbers.h"
#include "update/delta/XzStreamReader.h"

namespace tarn {

// The numbers of a control stream (ControlNumbers.h), read through a small
// buffer. Faults are EDamagedPatch naming the segment.
class TControlReader {
 public:
  TControlReader(TXzStreamReader& stream, std::string segment);

  bool AtEnd() { return !Fill(); }
  std::uint64_t Number();
  std::int64_t Move() { return UnfoldMove(Number()); }

 private:
  bool Fill();
  [[noreturn]] void Damaged(const std::string& fault) const;

  TXzStreamReader& stream_;
  std::string segment_;
  std::vector<std::uint8_t> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

}  // namespace tarn
