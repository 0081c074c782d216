/*
 * Reads the extra values of a signed list: serial, channel, expiry and the SHA-256 of its files.
 * Numbers go through one strict parser, and each reader decides what a bad value means: a bad
 * serial gives nothing, while a bad expiry or digest line throws.
 */
#include "update/list/SignedListContent.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "platform/os/Errors.h"
#include "support/Sha256File.h"
#include "support/StringHelpers.h"

namespace tarn {
namespace {

// The whole text must be digits that fit Number: "12" gives 12, while "", "12x", " 12" and an
// overflowing value give nothing.
template <class Number>
std::optional<Number> WholeNumber(std::string_view text) {
  Number value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Spelled out as ASCII ranges, so the answer does not depend on the locale as isalnum would.
bool IsChannelCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

}  // namespace

bool IsChannelName(std::string_view name) {
  return !name.empty() && name.size() <= kMaxChannelLength &&
         std::ranges::all_of(name, IsChannelCharacter);
}

std::optional<std::uint64_t> ReadListSerial(TListFile& list) {
  return WholeNumber<std::uint64_t>(list.ReadValue("settings", kSerialKey));
}

std::string ReadListChannel(TListFile& list) {
  std::string channel = list.ReadValue("settings", kChannelKey);
  return channel.empty() ? std::string(kDefaultChannel) : channel;
}

std::optional<std::chrono::sys_seconds> ReadListExpiry(TListFile& list) {
  const std::string text = list.ReadValue("settings", kExpiresKey);
  if (text.empty()) return std::nullopt;
  const auto seconds = WholeNumber<std::uint64_t>(text);
  using Seconds = std::chrono::seconds;
  // The text is read as unsigned but the clock counts in a signed type; a value above its maximum
  // would turn negative in the cast below and look long expired.
  if (!seconds || *seconds > static_cast<std::uint64_t>(Seconds::max().count())) {
    throw Exception("Malformed Expires in patch list: " + text);
  }
  return std::chrono::sys_seconds(Seconds(static_cast<Seconds::rep>(*seconds)));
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
    // emplace leaves an existing entry alone, which is what makes the first line of a repeated
    // path win.
    digests.emplace(fields[1], fields[0]);
  }
  return digests;
}

}  // namespace tarn
