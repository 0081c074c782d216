/*
 * Reads and writes ini files in the manner of the Windows profile calls. A file is read whole into
 * lines, and both directions use the same section and key parsers, so they agree on which line
 * holds an entry. Writing changes or adds one entry, then replaces the file through a temporary
 * one; TIniFile passes its file name to the two functions and turns a failed write into an
 * exception.
 */
#include "platform/os/Profile.h"

#include <fstream>
#include <random>
#include <sstream>
#include <system_error>
#include <vector>

#include "platform/os/Errors.h"
#include "platform/os/Paths.h"
#include "platform/os/UserFolders.h"

namespace tarn {
namespace {

constexpr std::string_view kApplicationFolder = "TarnUpdater";

std::string_view Trim(std::string_view s) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Folds only A to Z, so the result does not depend on the locale; other bytes must match exactly.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The section name of a "[name]" line, if it is one.
bool SectionName(std::string_view line, std::string_view& name) {
  line = Trim(line);
  if (line.size() < 2 || line.front() != '[') return false;
  const auto close = line.find(']');
  if (close == std::string_view::npos) return false;
  // Text after the bracket is ignored: "[ Main ] x" gives "Main".
  name = Trim(line.substr(1, close - 1));
  return true;
}

bool KeyLine(std::string_view line, std::string_view& key, std::string_view& value) {
  // The first "=" divides the line, so "a = b=c" has the key "a" and the value "b=c".
  const auto eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  key = Trim(line.substr(0, eq));
  value = Trim(line.substr(eq + 1));
  return true;
}

std::filesystem::path ResolveFileName(std::string_view fileName) {
  const bool bare =
      fileName.find('/') == std::string_view::npos && fileName.find('\\') == std::string_view::npos;
  // A name with either separator is taken as a path; a bare one such as "a.ini" goes to the
  // default directory.
  if (!bare) return ToNativePath(fileName);
  return ToNativePath(ProfileDefaultDirectory()) / ToNativePath(fileName);
}

std::string TemporarySuffix() {
  // One generator per thread, seeded once, needs no locking, and concurrent writers are unlikely
  // to pick the same name.
  thread_local std::minstd_rand generator{std::random_device{}()};
  return ".tmp" + std::to_string(generator());
}

std::vector<std::string> ReadLines(const std::filesystem::path& path, bool& found) {
  std::ifstream in(path, std::ios::binary);
  found = static_cast<bool>(in);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    // The file is opened in binary, so the "\r" of a CRLF ending is still there and is dropped
    // here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  // A byte-order mark written by an editor is not part of the first line.
  if (!lines.empty() && lines[0].rfind("\xEF\xBB\xBF", 0) == 0) lines[0].erase(0, 3);
  return lines;
}

}  // namespace

std::string ProfileDefaultDirectory() {
  return FromNativePath(UserConfigurationFolder() / kApplicationFolder);
}

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::string_view fileName) {
  bool found = false;
  const auto lines = ReadLines(ResolveFileName(fileName), found);
  bool inSection = false;
  for (const auto& line : lines) {
    std::string_view name;
    if (SectionName(line, name)) {
      if (inSection) break;  // only the first section of that name counts
      inSection = SameText(name, section);
      continue;
    }
    std::string_view k, v;
    if (inSection && KeyLine(line, k, v) && SameText(k, key)) {
      // A value wrapped in matching quotes loses them, as the platform does.
      if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        // Blanks inside the quotes survive, since trimming came earlier; a lone quote is no pair
        // and stays.
        v = v.substr(1, v.size() - 2);
      }
      return std::string(v.substr(0, kProfileValueLimit));
    }
  }
  // The default is cut to the same limit but keeps its quotes.
  return std::string(defaultValue.substr(0, kProfileValueLimit));
}

bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, std::string_view fileName) {
  const auto path = ResolveFileName(fileName);
  std::error_code ec;
  const auto parent = path.parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);

  bool found = false;
  auto lines = ReadLines(path, found);
  const std::string entry = std::string(key) + "=" + std::string(value);
  // The line count stands for "not found" in both: a missing section leaves sectionStart there,
  // and a section that is last ends there.
  std::size_t sectionStart = lines.size(), sectionEnd = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view name;
    if (!SectionName(lines[i], name)) continue;
    // The first header after the section found ends it, even one of the same name.
    if (sectionStart != lines.size()) {
      sectionEnd = i;
      break;
    }
    if (SameText(name, section)) sectionStart = i;
  }
  bool written = false;
  if (sectionStart == lines.size()) {
    lines.push_back("[" + std::string(section) + "]");
    lines.push_back(entry);
    written = true;
  }
  for (std::size_t i = sectionStart + 1; !written && i < sectionEnd; ++i) {
    std::string_view k, v;
    if (KeyLine(lines[i], k, v) && SameText(k, key)) {
      lines[i] = entry;
      written = true;
    }
  }
  if (!written) {
    // After the section's last non-blank line.
    std::size_t at = sectionEnd;
    while (at > sectionStart + 1 && Trim(lines[at - 1]).empty()) --at;
    // For "[a]", "x=1", "", "[b]" the section runs from 0 to 3; the blank line is stepped over and
    // the entry goes in at 2.
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
  }

  // Written beside the target and renamed over it, so a failure never leaves a
  // half-written file behind.
  auto temporary = path;
  // Staying in the same folder keeps the rename within one file system.
  temporary += TemporarySuffix();
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    for (const auto& line : lines) out << line << "\r\n";
    // Flushing brings a write error, such as a full disk, into the stream's state before the test;
    // the block then closes the file ahead of the rename.
    out.flush();
    if (!out) {
      std::filesystem::remove(temporary, ec);
      return false;
    }
  }
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return true;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
  // The file is read again on each call, so changes made outside are seen.
  return GetPrivateProfileString(section, key, defaultValue, fileName_);
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  if (!WritePrivateProfileString(section, key, value, fileName_)) {
    throw EIniFileException("Unable to write to " + fileName_);
  }
}

}  // namespace tarn
