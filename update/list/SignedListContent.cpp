#include "update/list/SignedListContent.h"

#include <charconv>

#include "platform/os/Errors.h"
#include "support/Sha256File.h"
#include "support/StringHelpers.h"

namespace tarn {

std::optional<std::uint64_t> ReadListSerial(TListFile& list) {
  const std::string text = list.ReadValue("settings", kSerialKey);
  std::uint64_t serial = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), serial);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return serial;
}

ListSha256 ReadListSha256(TListFile& list) {
  const auto lines = list.ReadSection(kSha256Block);
  ListSha256 digests;
  // The reader's answer for an absent or empty block.
  if (lines.size() == 1 && lines[0] == "FAIL") return digests;
  for (const auto& line : lines) {
    const auto fields = SplitFields(line, "|");
    if (fields.size() < 2 || !IsSha256Hex(fields[0])) {
      throw Exception("Malformed SHA-256 line in patch list: " + line);
    }
    digests.emplace(fields[1], fields[0]);
  }
  return digests;
}

}  // namespace tarn
