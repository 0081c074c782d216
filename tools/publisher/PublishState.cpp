#include "tools/publisher/PublishState.h"

#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "support/Sha256File.h"

namespace tarn::publish {
namespace {

// Older forms are still read, so that the copies they name are known, but
// each copy is compressed again once: without its digest it cannot be
// told from a damaged one.
enum class StateForm {
  kFirst,   // without SHA-256 digests and serials
  kSecond,  // without the digest of each copy
  kThird,
};
constexpr std::string_view kHeader = "tarn-publish-state 3";
constexpr std::string_view kSecondHeader = "tarn-publish-state 2";
constexpr std::string_view kFirstHeader = "tarn-publish-state 1";
constexpr std::string_view kSerialKey = "serial|";

std::vector<std::string_view> SplitOnBar(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t bar = line.find('|', start);
    fields.push_back(line.substr(start, bar - start));
    if (bar == line.npos) return fields;
    start = bar + 1;
  }
}

template <class Number>
bool ParseNumber(std::string_view text, Number& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

std::optional<StateForm> FormOf(std::string_view header) {
  if (header == kHeader) return StateForm::kThird;
  if (header == kSecondHeader) return StateForm::kSecond;
  if (header == kFirstHeader) return StateForm::kFirst;
  return std::nullopt;
}

// path|digest|sha256|copy sha256|compressed size|size|modified|changed|
// device|inode; the second form has no copy sha256, the first no sha256
// either.
bool ParseLine(std::string_view line, StateForm form, PublishState& state) {
  auto fields = SplitOnBar(line);
  if (form == StateForm::kFirst) fields.insert(fields.begin() + 2, std::string_view());
  if (form != StateForm::kThird) fields.insert(fields.begin() + 3, std::string_view());
  if (fields.size() != 10 || fields[0].empty() || fields[1].size() != 32) return false;
  // A digest is empty for a copy that an older publisher wrote and this one
  // has not written again: one of a file gone since, kept to be removed.
  const auto digestOrEmpty = [](std::string_view f) { return f.empty() || IsSha256Hex(f); };
  if (form == StateForm::kSecond && !IsSha256Hex(fields[2])) return false;
  if (form == StateForm::kThird && !(digestOrEmpty(fields[2]) && digestOrEmpty(fields[3]))) {
    return false;
  }
  PublishedFile file;
  file.digest = fields[1];
  file.sha256 = fields[2];
  file.copySha256 = fields[3];
  FileStamp& stamp = file.stamp;
  const bool numbers =
      ParseNumber(fields[4], file.compressedSize) && ParseNumber(fields[5], stamp.size) &&
      ParseNumber(fields[6], stamp.modifiedNs) && ParseNumber(fields[7], stamp.changedNs) &&
      ParseNumber(fields[8], stamp.device) && ParseNumber(fields[9], stamp.inode);
  if (numbers) state.emplace(std::string(fields[0]), std::move(file));
  return numbers;
}

}  // namespace

SavedState LoadState(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string line;
  if (!std::getline(in, line)) return {};
  const auto form = FormOf(line);
  if (!form) return {};
  SavedState state;
  if (*form != StateForm::kFirst) {
    if (!std::getline(in, line) || !line.starts_with(kSerialKey) ||
        !ParseNumber(std::string_view(line).substr(kSerialKey.size()), state.serial)) {
      return {};
    }
  }
  while (std::getline(in, line)) {
    if (!ParseLine(line, *form, state.files)) return {};
  }
  return in.bad() ? SavedState() : state;
}

std::string FormatState(const PublishState& files, std::uint64_t serial) {
  std::ostringstream out;
  out << kHeader << '\n' << kSerialKey << serial << '\n';
  for (const auto& [path, file] : files) {
    const FileStamp& s = file.stamp;
    out << path << '|' << file.digest << '|' << file.sha256 << '|' << file.copySha256 << '|'
        << file.compressedSize << '|' << s.size << '|' << s.modifiedNs << '|' << s.changedNs << '|'
        << s.device << '|' << s.inode << '\n';
  }
  return out.str();
}

}  // namespace tarn::publish
