/*
 * Translates between the system's "\" paths and native ones, and runs the file and folder
 * operations on the translated form. Errors are thrown as EInOutError by the directory calls,
 * while the existence tests and DeleteFile answer false and RenameFile returns errno.
 */
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <vector>

#include "platform/os/Errors.h"
#include "platform/os/Paths.h"

namespace tarn {

// A single left-to-right pass: a\b becomes a/b, a\\b becomes a\b, and three in a row become "\/",
// the pair being taken first.
std::filesystem::path ToNativePath(std::string_view systemPath) {
  std::string native;
  native.reserve(systemPath.size());
  for (std::size_t i = 0; i < systemPath.size(); ++i) {
    const char c = systemPath[i];
    if (c != '\\') {
      native += c;
    } else if (i + 1 < systemPath.size() && systemPath[i + 1] == '\\') {
      native += '\\';
      // Skips the pair's second half, which would otherwise be read again as a separator.
      ++i;
    } else {
      native += '/';
    }
  }
  return std::filesystem::path(std::move(native));
}

// "/" stays as it is, since ToNativePath passes it through; doubling "\" is what lets that
// function restore the same name.
std::string FromNativePath(const std::filesystem::path& nativePath) {
  std::string system;
  for (const char c : nativePath.native()) {
    system += c;
    if (c == '\\') system += c;
  }
  return system;
}

std::string GetCurrentDir() {
  std::vector<char> buffer(4096);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    // ERANGE alone means the buffer was too small, so it doubles and tries again; other errors
    // would not go away by growing.
    if (errno != ERANGE) throw EInOutError(errno);
    buffer.resize(buffer.size() * 2);
  }
  return FromNativePath(buffer.data());
}

void SetCurrentDir(std::string_view systemPath) {
  if (::chdir(ToNativePath(systemPath).c_str()) != 0) throw EInOutError(errno);
}

bool FileExists(std::string_view systemPath) {
  std::error_code ec;
  return std::filesystem::is_regular_file(ToNativePath(systemPath), ec);
}

bool DirectoryExists(std::string_view systemPath) {
  std::error_code ec;
  return std::filesystem::is_directory(ToNativePath(systemPath), ec);
}

void ForceDirectories(std::string_view systemPath) {
  std::error_code ec;
  std::filesystem::create_directories(ToNativePath(systemPath), ec);
  // Only ec tells of failure: create_directories also returns false when the folder was already
  // there.
  if (ec) throw EInOutError(ec.value());
}

bool DeleteFile(std::string_view systemPath) {
  return ::unlink(ToNativePath(systemPath).c_str()) == 0;
}

int RenameFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool DeviceNamesOpenDevices() { return false; }

}  // namespace tarn
