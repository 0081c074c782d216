#include "update/list/ListFile.h"

#include <algorithm>

#include "support/StringHelpers.h"

namespace tarn {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
// What a missing or blank block reads as; a block may also begin with it.
constexpr std::string_view kMissingBlock = "FAIL";

bool IsTrimmed(char c) { return static_cast<unsigned char>(c) < 33; }

void Trim(std::string& line) {
  const auto last = std::find_if_not(line.rbegin(), line.rend(), IsTrimmed);
  line.erase(last.base(), line.end());
  const auto first = std::find_if_not(line.begin(), line.end(), IsTrimmed);
  line.erase(line.begin(), first);
}

std::string OpeningLine(std::string_view name) { return "[" + std::string(name) + "]"; }
std::string ClosingLine(std::string_view name) { return "[/" + std::string(name) + "]"; }

}  // namespace

TListFile::TListFile(std::string fileName) : fileName_(std::move(fileName)) {}

TListFile::~TListFile() = default;

// A block whose closing line is missing ends at the end of the file: its
// lines up to there count, just as ReadValue finds keys up to there, so both
// operations see the same block.
std::vector<std::string> TListFile::ReadSection(std::string_view name) {
  Rewind();
  std::vector<std::string> lines;
  if (SkipToBlock(name)) {
    const std::string closing = ClosingLine(name);
    std::string line;
    while (ReadTrimmedLine(line) && line != closing) {
      if (!line.empty()) lines.push_back(line);
    }
  }
  if (lines.empty()) lines.emplace_back(kMissingBlock);
  return lines;
}

std::vector<std::string> TListFile::ReadBlockLines(std::string_view name) {
  auto lines = ReadSection(name);
  if (lines.front() == kMissingBlock) lines.clear();
  return lines;
}

std::string TListFile::ReadValue(std::string_view name, std::string_view key) {
  Rewind();
  if (!SkipToBlock(name)) return {};
  const std::string closing = ClosingLine(name);
  std::string line;
  while (ReadTrimmedLine(line)) {
    if (line.empty()) continue;
    // A line of delimiters alone has no first field to compare.
    const auto fields = SplitFields(line, "|");
    if (!fields.empty() && fields.back() == key) return fields.front();
    if (line == closing) break;
  }
  return {};
}

// Reopened rather than rewound, so that every operation sees the file as it
// is now.
void TListFile::Rewind() {
  file_.reset();
  file_ = std::make_unique<TFileStream>(fileName_, TFileMode::fmOpenRead);
  buffer_.resize(kBufferSize);
  bufferPos_ = bufferEnd_ = 0;
}

bool TListFile::SkipToBlock(std::string_view name) {
  const std::string opening = OpeningLine(name);
  std::string line;
  while (ReadTrimmedLine(line, LineUse::Skipped)) {
    if (line == opening) return true;
  }
  return false;
}

bool TListFile::FillBuffer() {
  bufferPos_ = 0;
  bufferEnd_ = file_->Read(buffer_.data(), buffer_.size());
  return bufferEnd_ > 0;
}

bool TListFile::ReadTrimmedLine(std::string& line, LineUse use) {
  line.clear();
  bool any = false;
  bool overlong = false;
  while (bufferPos_ < bufferEnd_ || FillBuffer()) {
    any = true;
    const char* begin = buffer_.data() + bufferPos_;
    const char* end = buffer_.data() + bufferEnd_;
    const char* newline = std::find(begin, end, '\n');
    if (line.size() + static_cast<std::size_t>(newline - begin) > kMaxListLine) {
      if (use == LineUse::Kept) {
        throw EDamagedList("Patch list line longer than " + std::to_string(kMaxListLine) +
                           " bytes");
      }
      overlong = true;
      line.clear();
    }
    // A CR ends a line only before LF; anywhere else it is dropped.
    if (!overlong) {
      std::copy_if(begin, newline, std::back_inserter(line), [](char c) { return c != '\r'; });
    }
    bufferPos_ = static_cast<std::size_t>(newline - buffer_.data());
    if (newline != end) {
      ++bufferPos_;
      break;
    }
  }
  Trim(line);
  // No trimmed line holds a newline: this one equals no line of the list.
  if (overlong) line = "\n";
  return any;
}

}  // namespace tarn
