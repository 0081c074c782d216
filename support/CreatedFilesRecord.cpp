/*
 * Turns changes to a set of file names into checked text lines and back. RecordLine escapes a name
 * and puts a check before it; ReadRecord verifies and replays such lines in order, so the last
 * valid line for a name decides whether it is held. RewriteRecord writes a set as creation lines
 * alone, through a temporary file renamed over the record.
 */
#include "support/CreatedFilesRecord.h"

#include <array>
#include <optional>
#include <random>
#include <string_view>

#include "platform/os/Errors.h"
#include "platform/os/FileStream.h"
#include "platform/os/Paths.h"
#include "support/Sha256File.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kCheckDigits = 8;
constexpr char kCreatedMark = '+';
constexpr char kGoneMark = '-';
constexpr std::string_view kHexDigits = "0123456789abcdef";

// Covers the mark as well as the escaped name, so a "+" altered to "-" does not pass. Eight
// hexadecimal digits keep 32 bits of the hash.
std::string CheckOf(std::string_view body) {
  Sha256Hasher hasher;
  hasher.Update(body.data(), body.size());
  return Sha256ToHex(hasher.Final()).substr(0, kCheckDigits);
}

// Escaping line ends keeps each record on one line, and escaping the backslash itself keeps it
// free to introduce an escape. Bytes from 0x80 up pass unchanged.
bool NeedsEscape(unsigned char byte) { return byte < 0x20 || byte == 0x7F || byte == '\\'; }

std::string Escaped(std::string_view name) {
  std::string out;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (!NeedsEscape(byte)) {
      out += c;
      continue;
    }
    // A line feed, 0x0A, becomes the four characters \x0a: high half 0, low half 10, written "a".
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
    // An escape needs three more characters after the backslash; one cut short spoils the whole
    // name.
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
  // The shortest line has 11 characters: 8 of check, a space, the mark and one of name. This also
  // makes the calls to front() below valid.
  if (line.size() < kCheckDigits + 3 || line[kCheckDigits] != ' ') return std::nullopt;
  const std::string_view body = line.substr(kCheckDigits + 1);
  if (line.substr(0, kCheckDigits) != CheckOf(body)) return std::nullopt;
  if (body.front() != kCreatedMark && body.front() != kGoneMark) return std::nullopt;
  const auto name = Unescaped(body.substr(1));
  if (!name) return std::nullopt;
  fs::path path(*name);
  // Tested after unescaping, on the name that would really be used: a matching check does not
  // excuse a path that leaves the folder.
  if (!IsPlainRelativeName(path)) return std::nullopt;
  return ParsedLine{body.front() == kCreatedMark ? TRecordChange::Created : TRecordChange::Gone,
                    std::move(path)};
}

// The whole file; nullopt when there is none.
std::optional<std::string> ReadWhole(const fs::path& path) {
  std::optional<TFileStream> file;
  try {
    file.emplace(FromNativePath(path), TFileMode::fmOpenRead);
  } catch (const EFOpenError& error) {
    // Only a missing file counts as no record; other failures to open reach the caller.
    if (IsNotFoundError(error.ErrorCode())) return std::nullopt;
    throw;
  }
  std::string text;
  std::array<char, 64 * 1024> buffer{};
  while (const std::size_t got = file->Read(buffer.data(), buffer.size())) {
    text.append(buffer.data(), got);
  }
  return text;
}

// A new file beside path, named by path and a random suffix, created where
// nothing was: never one a planted link points to.
TFileStream CreateBeside(const fs::path& path) {
  constexpr int kAttempts = 16;
  constexpr mode_t kOwnerOnly = 0600;
  std::random_device random;
  for (int attempt = 1;; ++attempt) {
    std::string name = FromNativePath(path) + ".";
    // Six hexadecimal digits, taken four bits at a time from one random number.
    for (unsigned bits = random(), digit = 0; digit < 6; ++digit, bits >>= 4) {
      name += kHexDigits[bits & 0xF];
    }
    try {
      return TFileStream(FromNativePath(name), TFileMode::fmCreateNew, kOwnerOnly);
    } catch (const EFCreateError& error) {
      // Only a name already taken is worth another try, and the sixteenth failure is passed on.
      if (!IsAlreadyExistsError(error.ErrorCode()) || attempt == kAttempts) throw;
    }
  }
}

}  // namespace

bool IsPlainRelativeName(const fs::path& name) {
  if (name.empty() || !name.is_relative() || name.has_root_name() || !name.has_filename()) {
    return false;
  }
  // Refuses names with a detour, such as "a/../b", which normalizes to "b". "../b" is already
  // normal, so the loop below has to catch it.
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
  const auto whole = ReadWhole(record);
  if (!whole) return content;
  const std::string& text = *whole;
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
      // Replaying "+a", "-a", "+a" leaves a in the set; erasing a name not held changes nothing.
      content.Created.erase(line->Name);
    }
  }
  // After a complete last line start equals the size, so only a cut tail is counted here.
  if (start < text.size()) ++content.DamagedLines;
  return content;
}

void RewriteRecord(const fs::path& record, const std::set<fs::path>& names) {
  std::string content;
  for (const auto& name : names) content += RecordLine(TRecordChange::Created, name);
  // Outside the try block: if creation fails, there is no temporary to delete.
  TFileStream file = CreateBeside(record);
  const fs::path temporary = ToNativePath(file.FileName());
  try {
    file.WriteBuffer(content.data(), content.size());
    // On disk before the rename: a crash leaves the old record or this one.
    file.FlushToDisk();
    // Closed before the rename, since Windows does not rename a file that is held open in the
    // ordinary way.
    file.Close();
    if (const int error = RenameFile(temporary, record); error != 0) throw EInOutError(error);
  } catch (...) {
    // Reached only while the rename has not succeeded, so what is deleted is the temporary, not
    // the record.
    DeleteFile(file.FileName());
    throw;
  }
}

}  // namespace tarn
