#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "update/list/ListFile.h"

namespace tarn {

// What a signed list carries beyond the blocks every list has. Readers that
// do not know them skip them: an unknown key and an unknown block are ignored.
inline constexpr std::string_view kSerialKey = "Serial";          // in block "settings"
inline constexpr std::string_view kChannelKey = "Channel";        // in block "settings"
inline constexpr std::string_view kExpiresKey = "Expires";        // in block "settings"
inline constexpr std::string_view kSha256Block = "files_sha256";  // "path|sha256" lines

// The channel of a list that names none, and of a launcher that asks for
// none: lists signed before channels existed belong to it.
inline constexpr std::string_view kDefaultChannel = "main";
inline constexpr std::size_t kMaxChannelLength = 32;

// A channel is named by 1 to kMaxChannelLength of A-Z a-z 0-9 . _ -, compared
// exactly (case included).
bool IsChannelName(std::string_view name);

// The list's Serial: a decimal whole number, higher with every publish.
// Nothing when the key is absent or its value is not such a number.
std::optional<std::uint64_t> ReadListSerial(TListFile& list);

// The list's Channel as written, or kDefaultChannel when it names none.
std::string ReadListChannel(TListFile& list);

// The moment from which the list is no longer used; nothing when it names
// none. Expires holds whole seconds since 1970-01-01 UTC; any other value
// raises Exception naming it: in a signed list it can only be a
// publisher's fault, and ignoring it would make the list last forever.
std::optional<std::chrono::sys_seconds> ReadListExpiry(TListFile& list);

// By path exactly as the list writes it ("\" between levels).
using ListSha256 = std::map<std::string, std::string, std::less<>>;

// The lines of block files_sha256, path to lowercase hexadecimal SHA-256;
// fields are taken from the right, as in the other blocks, and the first line
// of a path counts. An absent or empty block gives an empty map. A line
// without both fields or with a digest of another form raises Exception
// naming the line: in a signed list it can only be a publisher's fault.
ListSha256 ReadListSha256(TListFile& list);

}  // namespace tarn
