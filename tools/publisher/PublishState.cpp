#include "tools/publisher/PublishState.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <vector>

namespace tarn::publish {
namespace {

constexpr std::string_view kHeader = "tarn-publish-state 1";
constexpr std::size_t kFieldCount = 8;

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

// path|digest|compressed size|size|modified|changed|device|inode
bool ParseLine(std::string_view line, PublishState& state) {
  const auto fields = SplitOnBar(line);
  if (fields.size() != kFieldCount || fields[0].empty() || fields[1].size() != 32) return false;
  PublishedFile file;
  file.digest = fields[1];
  FileStamp& stamp = file.stamp;
  const bool numbers =
      ParseNumber(fields[2], file.compressedSize) && ParseNumber(fields[3], stamp.size) &&
      ParseNumber(fields[4], stamp.modifiedNs) && ParseNumber(fields[5], stamp.changedNs) &&
      ParseNumber(fields[6], stamp.device) && ParseNumber(fields[7], stamp.inode);
  if (numbers) state.emplace(std::string(fields[0]), std::move(file));
  return numbers;
}

}  // namespace

PublishState LoadState(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string line;
  if (!std::getline(in, line) || line != kHeader) return {};
  PublishState state;
  while (std::getline(in, line)) {
    if (!ParseLine(line, state)) return {};
  }
  return in.bad() ? PublishState() : state;
}

std::string FormatState(const PublishState& state) {
  std::ostringstream out;
  out << kHeader << '\n';
  for (const auto& [path, file] : state) {
    const FileStamp& s = file.stamp;
    out << path << '|' << file.digest << '|' << file.compressedSize << '|' << s.size << '|'
        << s.modifiedNs << '|' << s.changedNs << '|' << s.device << '|' << s.inode << '\n';
  }
  return out.str();
}

}  // namespace tarn::publish
