/*
 * Writes a ListContent as text: settings first, then the entry blocks, the SHA-256 block and the
 * patch blocks. Whether serial is set decides between the signed and the plain form, and the
 * helpers each append complete lines to one string.
 */
#include "tools/publisher/ListText.h"

#include <string_view>

#include "update/list/DeltaList.h"
#include "update/list/SignedListContent.h"

namespace tarn::publish {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

void AppendLine(std::string& text, std::string_view line) {
  text += line;
  text += kLineEnd;
}

// Gives lines such as "data\map.dat|<digest>|1000". Fields are joined as they are, so a path must
// hold neither "|" nor a line break.
std::string EntryLine(const ListEntry& entry) {
  return entry.path + "|" + entry.digest + "|" + std::to_string(entry.compressedSize);
}

// An empty list still gets its opening and closing lines.
void AppendBlock(std::string& text, std::string_view name, const std::vector<ListEntry>& entries) {
  AppendLine(text, "[" + std::string(name) + "]");
  for (const auto& entry : entries) AppendLine(text, EntryLine(entry));
  AppendLine(text, "[/" + std::string(name) + "]");
}

void AppendSha256Block(std::string& text, const ListContent& list) {
  AppendLine(text, "[" + std::string(kSha256Block) + "]");
  const auto append = [&](const ListEntry& entry) {
    AppendLine(text, entry.path + "|" + entry.sha256);
  };
  // Same order as the entry blocks: self, critical, normal.
  if (list.self) append(*list.self);
  for (const auto& entry : list.critical) append(entry);
  for (const auto& entry : list.normal) append(entry);
  AppendLine(text, "[/" + std::string(kSha256Block) + "]");
}

void AppendDeltaBlocks(std::string& text, const ListContent& list) {
  // Without patches no delta block is written at all, not even an empty one.
  if (list.deltas.empty()) return;
  AppendLine(text, "[" + std::string(kDeltaBlock) + "]");
  for (const ListDelta& d : list.deltas) {
    AppendLine(text, d.path + "|" + d.oldDigest + "|" + d.newDigest + "|" + std::to_string(d.size));
  }
  AppendLine(text, "[/" + std::string(kDeltaBlock) + "]");
  if (!list.serial) return;
  AppendLine(text, "[" + std::string(kDeltaSha256Block) + "]");
  // Path and old digest are enough to match a line here with its patch in the block above, so the
  // new digest is left out.
  for (const ListDelta& d : list.deltas)
    AppendLine(text, d.path + "|" + d.oldDigest + "|" + d.sha256);
  AppendLine(text, "[/" + std::string(kDeltaSha256Block) + "]");
}

}  // namespace

std::string FormatList(const ListContent& list) {
  std::string text;
  AppendLine(text, "[settings]");
  AppendLine(text, "Rev|" + std::to_string(list.rev));
  // Channel and expiry are written only together with a serial; without one, values set for them
  // are ignored. An empty channel is written out as the default's name.
  if (list.serial) {
    AppendLine(text, std::string(kSerialKey) + "|" + std::to_string(*list.serial));
    const std::string_view channel = list.channel.empty() ? kDefaultChannel : list.channel;
    AppendLine(text, std::string(kChannelKey) + "|" + std::string(channel));
    if (list.expires) {
      AppendLine(text, std::string(kExpiresKey) + "|" + std::to_string(*list.expires));
    }
  }
  AppendLine(text, "[/settings]");
  if (list.self) AppendBlock(text, "self", {*list.self});
  AppendBlock(text, "files_critical", list.critical);
  AppendBlock(text, "files_normal", list.normal);
  if (list.serial) AppendSha256Block(text, list);
  AppendDeltaBlocks(text, list);
  return text;
}

}  // namespace tarn::publish
