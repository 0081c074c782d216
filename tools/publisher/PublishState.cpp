#include "tools/publisher/PublishState.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <vector>

#include "support/Sha256File.h"

namespace tarn::publish {
namespace {

constexpr std::string_view kHeader = "tarn-publish-state 2";
// Written before SHA-256 digests and serials: still read, so that the
// copies it names are known, but each is compressed again once.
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

// path|digest|sha256|compressed size|size|modified|changed|device|inode;
// the first form has no sha256.
bool ParseLine(std::string_view line, bool first, PublishState& state) {
  auto fields = SplitOnBar(line);
  if (first) fields.insert(fields.begin() + 2, std::string_view());
  if (fields.size() != 9 || fields[0].empty() || fields[1].size() != 32) return false;
  if (!first && !IsSha256Hex(fields[2])) return false;
  PublishedFile file;
  file.digest = fields[1];
  file.sha256 = fields[2];
  FileStamp& stamp = file.stamp;
  const bool numbers =
      ParseNumber(fields[3], file.compressedSize) && ParseNumber(fields[4], stamp.size) &&
      ParseNumber(fields[5], stamp.modifiedNs) && ParseNumber(fields[6], stamp.changedNs) &&
      ParseNumber(fields[7], stamp.device) && ParseNumber(fields[8], stamp.inode);
  if (numbers) state.emplace(std::string(fields[0]), std::move(file));
  return numbers;
}

}  // namespace

SavedState LoadState(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string line;
  if (!std::getline(in, line) || (line != kHeader && line != kFirstHeader)) return {};
  const bool first = line == kFirstHeader;
  SavedState state;
  if (!first) {
    if (!std::getline(in, line) || !line.starts_with(kSerialKey) ||
        !ParseNumber(std::string_view(line).substr(kSerialKey.size()), state.serial)) {
      return {};
    }
  }
  while (std::getline(in, line)) {
    if (!ParseLine(line, first, state.files)) return {};
  }
  return in.bad() ? SavedState() : state;
}

std::string FormatState(const PublishState& files, std::uint64_t serial) {
  std::ostringstream out;
  out << kHeader << '\n' << kSerialKey << serial << '\n';
  for (const auto& [path, file] : files) {
    const FileStamp& s = file.stamp;
    out << path << '|' << file.digest << '|' << file.sha256 << '|' << file.compressedSize << '|'
        << s.size << '|' << s.modifiedNs << '|' << s.changedNs << '|' << s.device << '|' << s.inode
        << '\n';
  }
  return out.str();
}

}  // namespace tarn::publish
