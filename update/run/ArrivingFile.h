#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "update/install/FetchAhead.h"

namespace tarn {

// Which file the download caption names, picked afresh for each caption:
// the file whose turn it is while its bytes arrive; when they do not (its
// body is in and it waits for its turn to be unpacked, or it stalls), a
// file whose bytes are arriving, the same one for as long as it keeps
// arriving. When nothing arrives, the file whose turn it is.
class TArrivingFile {
 public:
  // arriving: the entries being fetched now, with their bytes so far.
  std::size_t Pick(std::size_t turn, const std::vector<TFetchAhead::Arrival>& arriving);

 private:
  std::map<std::size_t, std::uint64_t> seen_;  // bytes at the last pick
  std::optional<std::size_t> named_;
};

}  // namespace tarn
