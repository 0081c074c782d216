#include "update/list/SerialStore.h"

#include <sodium.h>

#include <charconv>
#include <utility>

#include "platform/os/Errors.h"
#include "platform/os/FileReader.h"
#include "platform/os/Paths.h"

namespace tarn {
namespace fs = std::filesystem;

namespace {

std::string NormalUrl(std::string_view patchUrl) {
  std::string url(patchUrl);
  if (url.empty() || url.back() != '/') url += '/';
  return url;
}

std::string HexSha256(std::string_view text) {
  if (sodium_init() < 0) throw Exception("The cryptography library cannot start");
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  char hex[2 * sizeof digest + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

[[noreturn]] void Fail(const fs::path& path, int error, std::string_view what) {
  throw EInOutError(error, "The record of accepted patch lists \"" + path.string() + "\" " +
                               std::string(what) +
                               (error != 0 ? ": " + SysErrorMessage(error) : ""));
}

// Writes content to a new file beside target and renames it over target; on
// disk before the rename, so that a crash cannot leave an empty record.
void ReplaceFile(const fs::path& target, std::string_view content) {
  if (const int error = ReplaceWholeFile(FromNativePath(target), content); error != 0) {
    Fail(target, error, "cannot be written");
  }
}

}  // namespace

fs::path SerialStore::RecordPath(std::string_view patchUrl) const {
  return directory_ / ("serial-" + HexSha256(NormalUrl(patchUrl)));
}

std::uint64_t SerialStore::Highest(std::string_view patchUrl) const {
  const fs::path path = RecordPath(patchUrl);
  int readError = 0;
  const auto content = ReadWholeFile(FromNativePath(path), readError);
  if (!content) {
    if (IsNotFoundError(readError)) return 0;  // never recorded
    Fail(path, readError, "cannot be read");
  }
  const std::string line = content->substr(0, content->find('\n'));
  std::uint64_t serial = 0;
  const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), serial);
  if (line.empty() || error != std::errc() || end != line.data() + line.size()) {
    Fail(path, 0, "is damaged; delete it to accept the server's current list");
  }
  return serial;
}

void SerialStore::Accept(std::string_view patchUrl, std::uint64_t serial) const {
  if (serial <= Highest(patchUrl)) return;
  std::error_code error;
  fs::create_directories(directory_, error);
  if (error) Fail(directory_, error.value(), "cannot be created");
  // The address on the second line is for a person looking; it is not read.
  ReplaceFile(RecordPath(patchUrl), std::to_string(serial) + "\n" + NormalUrl(patchUrl) + "\n");
}

}  // namespace tarn
