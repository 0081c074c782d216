/*
 * Keeps one two-line record per game folder: the refused build's digest, then the reason. Remember
 * overwrites it, so only the latest refusal counts, and Reason answers only when the digest asked
 * about matches the stored one.
 */
#include "update/run/RefusedBuild.h"

#include <fstream>
#include <system_error>

#include "support/Md5.h"
#include "support/RunLog.h"
#include "support/Sha256File.h"
#include "update/list/PatchList.h"

namespace tarn {
namespace {

constexpr std::size_t kNameDigits = 16;

}  // namespace

TRefusedBuild::TRefusedBuild(const std::filesystem::path& stateDirectory,
                             std::string_view gameDir) {
  Sha256Hasher hasher;
  hasher.Update(gameDir.data(), gameDir.size());
  path_ = stateDirectory / ("refused-build-" + Sha256ToHex(hasher.Final()).substr(0, kNameDigits));
}

std::optional<std::string> TRefusedBuild::Reason(std::string_view digest) const {
  std::ifstream record(path_, std::ios::binary);
  std::string refused, reason;
  // A missing or cut-off record reads as no refusal.
  if (!std::getline(record, refused) || !std::getline(record, reason)) return std::nullopt;
  if (refused.empty() || !SameDigest(refused, digest)) return std::nullopt;
  return reason;
}

void TRefusedBuild::Remember(std::string_view digest, std::string_view reason) const {
  std::error_code error;
  // The error is dropped because a missing folder also makes the open below fail, which gets
  // logged.
  std::filesystem::create_directories(path_.parent_path(), error);
  std::ofstream record(path_, std::ios::binary | std::ios::trunc);
  record << digest << '\n' << reason << '\n';
  // Closing flushes, so the check below also sees late write errors.
  record.close();
  if (!record) LogLine("cannot record the refused launcher build in " + path_.string());
}

}  // namespace tarn
