#include "support/CreatedFilesRecord.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

#include "platform/os/Errors.h"
#include "platform/os/FileDescriptor.h"
#include "support/Sha256File.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kCheckDigits = 8;
constexpr char kCreatedMark = '+';
constexpr char kGoneMark = '-';
constexpr std::string_view kHexDigits = "0123456789abcdef";

std::string CheckOf(std::string_view body) {
  Sha256Hasher hasher;
  hasher.Update(body.data(), body.size());
  return Sha256ToHex(hasher.Final()).substr(0, kCheckDigits);
}

bool NeedsEscape(unsigned char byte) { return byte < 0x20 || byte == 0x7F || byte == '\\'; }

std::string Escaped(std::string_view name) {
  std::string out;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (!NeedsEscape(byte)) {
      out += c;
      continue;
    }
    out += "\\x";
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0xF];
  }
  return out;
}

std::optional<std::string> Unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (i + 3 >= text.size() || text[i + 1] != 'x') return std::nullopt;
    const auto high = kHexDigits.find(text[i + 2]);
    const auto low = kHexDigits.find(text[i + 3]);
    if (high == std::string_view::npos || low == std::string_view::npos) return std::nullopt;
    out += static_cast<char>(high << 4 | low);
    i += 3;
  }
  return out;
}

struct ParsedLine {
  TRecordChange Change;
  fs::path Name;
};

// "<check> <mark><escaped name>", or nothing when the line is damaged.
std::optional<ParsedLine> ParseLine(std::string_view line) {
  if (line.size() < kCheckDigits + 3 || line[kCheckDigits] != ' ') return std::nullopt;
  const std::string_view body = line.substr(kCheckDigits + 1);
  if (line.substr(0, kCheckDigits) != CheckOf(body)) return std::nullopt;
  if (body.front() != kCreatedMark && body.front() != kGoneMark) return std::nullopt;
  const auto name = Unescaped(body.substr(1));
  if (!name) return std::nullopt;
  fs::path path(*name);
  if (!IsPlainRelativeName(path)) return std::nullopt;
  return ParsedLine{body.front() == kCreatedMark ? TRecordChange::Created : TRecordChange::Gone,
                    std::move(path)};
}

void WriteAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EInOutError(errno);
    content.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

bool IsPlainRelativeName(const fs::path& name) {
  if (name.empty() || !name.is_relative() || name.has_root_name() || !name.has_filename()) {
    return false;
  }
  if (name.lexically_normal() != name) return false;
  for (const auto& part : name) {
    if (part == "." || part == "..") return false;
  }
  return true;
}

std::string RecordLine(TRecordChange change, const fs::path& name) {
  const std::string body =
      (change == TRecordChange::Created ? kCreatedMark : kGoneMark) + Escaped(name.string());
  return CheckOf(body) + " " + body + "\n";
}

TRecordContent ReadRecord(const fs::path& record) {
  TRecordContent content;
  errno = 0;
  std::ifstream in(record, std::ios::binary);
  if (!in) {
    if (errno == ENOENT) return content;
    throw EInOutError(errno);
  }
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw EInOutError(EIO);
  std::size_t start = 0;
  // A last line without its end was cut by a kill: it is ignored.
  for (std::size_t end = text.find('\n'); end != std::string::npos;
       start = end + 1, end = text.find('\n', start)) {
    const auto line = ParseLine(std::string_view(text).substr(start, end - start));
    if (!line) {
      ++content.DamagedLines;
    } else if (line->Change == TRecordChange::Created) {
      content.Created.insert(line->Name);
    } else {
      content.Created.erase(line->Name);
    }
  }
  if (start < text.size()) ++content.DamagedLines;
  return content;
}

void RewriteRecord(const fs::path& record, const std::set<fs::path>& names) {
  std::string content;
  for (const auto& name : names) content += RecordLine(TRecordChange::Created, name);
  std::string temporary = record.string() + ".XXXXXX";
  TFileDescriptor file(::mkstemp(temporary.data()));
  if (file.Get() < 0) throw EInOutError(errno);
  try {
    WriteAll(file.Get(), content);
    // On disk before the rename: a crash leaves the old record or this one.
    if (::fsync(file.Get()) != 0) throw EInOutError(errno);
    if (::close(file.Release()) != 0) throw EInOutError(errno);
    if (::rename(temporary.c_str(), record.c_str()) != 0) throw EInOutError(errno);
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
}

}  // namespace tarn
