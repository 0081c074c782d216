#include "update/list/SerialStore.h"

#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <utility>

#include "platform/os/Errors.h"
#include "platform/os/FileReader.h"
#include "platform/os/Paths.h"

namespace tarn {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kRecordPrefix = "accepted-";
// What launchers before keys and channels named their records by: "serial-"
// and the SHA-256 of the patch address.
constexpr std::string_view kAddressRecordPrefix = "serial-";

std::string HexSha256(const ListSource& source) {
  if (sodium_init() < 0) throw Exception("The cryptography library cannot start");
  // The key has a fixed size and a channel name no separator, so the two
  // cannot run into each other.
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  crypto_hash_sha256_update(&state, source.Key.data(), source.Key.size());
  crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(source.Channel.data()),
                            source.Channel.size());
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  char hex[2 * sizeof digest + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

bool IsAddressRecordName(std::string_view name) {
  if (!name.starts_with(kAddressRecordPrefix)) return false;
  name.remove_prefix(kAddressRecordPrefix.size());
  return name.size() == 2 * crypto_hash_sha256_BYTES && std::ranges::all_of(name, [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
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

fs::path SerialStore::RecordPath(const ListSource& source) const {
  return directory_ / (std::string(kRecordPrefix) + HexSha256(source));
}

std::uint64_t SerialStore::Highest(const ListSource& source) const {
  const fs::path path = RecordPath(source);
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

void SerialStore::Accept(const ListSource& source, std::uint64_t serial) const {
  if (serial <= Highest(source)) return;
  std::error_code error;
  fs::create_directories(directory_, error);
  if (error) Fail(directory_, error.value(), "cannot be created");
  // The second line is for a person looking; it is not read.
  ReplaceFile(RecordPath(source), std::to_string(serial) +
                                      "\nPublicKey=" + FormatPublicKey(source.Key) +
                                      " Channel=" + source.Channel + "\n");
}

std::vector<std::string> SerialStore::RemoveAddressRecords() const {
  std::vector<std::string> failures;
  std::error_code error;
  // A folder that is not there holds no old record.
  if (!fs::is_directory(directory_, error)) return failures;
  fs::directory_iterator entries(directory_, error);
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    const fs::path& path = entries->path();
    if (!IsAddressRecordName(path.filename().string())) continue;
    std::error_code removeError;
    fs::remove(path, removeError);
    if (removeError) failures.push_back(path.string() + ": " + removeError.message());
  }
  if (error) failures.push_back(directory_.string() + ": " + error.message());
  return failures;
}

}  // namespace tarn
