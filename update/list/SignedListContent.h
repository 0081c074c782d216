#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "update/list/ListFile.h"

namespace tarn {

// What a signed list carries beyond the blocks every list has. Readers that
// do not know them skip them: an unknown key and an unknown block are ignored.
inline constexpr std::string_view kSerialKey = "Serial";          // in block "settings"
inline constexpr std::string_view kSha256Block = "files_sha256";  // "path|sha256" lines

// The list's Serial: a decimal whole number, higher with every publish.
// Nothing when the key is absent or its value is not such a number.
std::optional<std::uint64_t> ReadListSerial(TListFile& list);

// By path exactly as the list writes it ("\" between levels).
using ListSha256 = std::map<std::string, std::string, std::less<>>;

// The lines of block files_sha256, path to lowercase hexadecimal SHA-256;
// fields are taken from the right, as in the other blocks, and the first line
// of a path counts. An absent or empty block gives an empty map. A line
// without both fields or with a digest of another form raises Exception
// naming the line: in a signed list it can only be a publisher's fault.
ListSha256 ReadListSha256(TListFile& list);

}  // namespace tarn
