#include "tools/publisher/ListText.h"

#include <string_view>

namespace tarn::publish {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

void AppendLine(std::string& text, std::string_view line) {
  text += line;
  text += kLineEnd;
}

std::string EntryLine(const ListEntry& entry) {
  return entry.path + "|" + entry.digest + "|" + std::to_string(entry.compressedSize);
}

void AppendBlock(std::string& text, std::string_view name, const std::vector<ListEntry>& entries) {
  AppendLine(text, "[" + std::string(name) + "]");
  for (const auto& entry : entries) AppendLine(text, EntryLine(entry));
  AppendLine(text, "[/" + std::string(name) + "]");
}

}  // namespace

std::string FormatList(const ListContent& list) {
  std::string text;
  AppendLine(text, "[settings]");
  AppendLine(text, "Rev|" + std::to_string(list.rev));
  AppendLine(text, "[/settings]");
  if (list.self) AppendBlock(text, "self", {*list.self});
  AppendBlock(text, "files_critical", list.critical);
  AppendBlock(text, "files_normal", list.normal);
  return text;
}

}  // namespace tarn::publish
