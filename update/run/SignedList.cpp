#include "update/run/SignedList.h"

#include <sstream>

#include "platform/os/Paths.h"
#include "support/RunLog.h"
#include "support/StateDirectory.h"
#include "update/fetch/FetchFile.h"
#include "update/list/PatchList.h"
#include "update/list/SerialStore.h"
#include "update/run/RunOutcome.h"

namespace tarn {
namespace {

constexpr const char* kInvalid = "patch list signature invalid";
constexpr const char* kOlder = "patch list older than the one installed";
constexpr const char* kRecord = "record of accepted patch lists damaged";

// Every file of a signed list must have its strong digest: one without it
// would be installed on the word of MD5 alone.
void RequireSha256(const ListSha256& digests, const std::string& path) {
  if (!digests.contains(path)) throw EDamagedList("No SHA-256 in the signed list for " + path);
}

ListSha256 ReadDigests(TListFile& file) {
  try {
    return ReadListSha256(file);
  } catch (const EInOutError&) {
    throw;
  } catch (const Exception& error) {
    throw EDamagedList(error.Message());
  }
}

// Every entry of every block, whether this run compares it or not.
void RequireWholeEntries(const std::string& listPath, const ListSha256& digests) {
  TPatchList list(listPath);
  try {
    for (const auto block : {kCriticalBlock, kNormalBlock}) {
      for (const auto& line : list.FilesLines(block))
        RequireSha256(digests, ReadFilesEntry(line).Path);
    }
    if (const auto self = list.SelfLine()) {
      const EntryFields fields = SplitEntryLine(*self);
      ReadEntrySize(fields);
      RequireSha256(digests, fields.Path);
    }
  } catch (const EDamagedEntry& error) {
    throw EDamagedList(error.Message());
  }
}

// The record of accepted serials is kept per patch address: a single
// address as the run uses it, several as options.ini writes them.
std::string RecordKey(const std::string& patchUrl) {
  std::istringstream words(patchUrl);
  std::string first, second;
  words >> first >> second;
  return second.empty() ? first : patchUrl;
}

// A record that cannot be read is not taken as "none": that would let an
// older list back in.
std::uint64_t HighestAccepted(const SerialStore& store, const std::string& key) {
  try {
    return store.Highest(key);
  } catch (const EInOutError& error) {
    LogLine(std::string("cannot read the record of accepted lists: ") + error.what());
    throw ERunFailed(kRecord);
  }
}

}  // namespace

std::optional<ListPublicKey> PinnedKey(const std::string& publicKey) {
  if (publicKey.empty()) {
    LogLine("patch list not verified: no PublicKey in options.ini");
    return std::nullopt;
  }
  const auto parsed = ParsePublicKey(publicKey);
  if (!parsed.key) {
    LogLine("PublicKey in options.ini cannot be used: " + parsed.error);
    throw ERunFailed("PublicKey in options.ini is malformed");
  }
  return parsed.key;
}

std::string FetchSignature(const std::string& mirror) {
  // Never more than a signature's bytes, and never stored.
  FetchTerms terms;
  terms.Bound = BodyBound{ListSignature().size(), true};
  auto fetched = FetchBytes(mirror + std::string(kListSignatureName), FetchObserver{}, terms);
  if (fetched.Outcome) return std::move(fetched.Bytes);
  LogLine("patch list signature not fetched: " + fetched.Outcome.Reason);
  const auto kind = fetched.Outcome.Result;
  const bool answered =
      kind == DownloadOutcome::Kind::Permanent || kind == DownloadOutcome::Kind::Oversized;
  throw ERunFailed(answered ? kInvalid : "patch server unreachable");
}

void CheckSignature(const ListPublicKey& key, const std::string& listPath,
                    const std::string& signature) {
  const auto verdict = VerifyListSignature(key, listPath, signature);
  if (verdict.Valid()) return;
  LogLine(verdict.reason);
  throw ERunFailed(kInvalid);
}

ListSha256 AcceptSignedList(const std::string& listPath, const RunSettings& settings) {
  const std::string recordKey = RecordKey(settings.PatchUrl);
  TListFile file(listPath);
  const auto serial = ReadListSerial(file);
  if (!serial) {
    LogLine(std::string(kInvalid) + ": the signed list has no Serial");
    throw ERunFailed(kInvalid);
  }
  const SerialStore store(LauncherStateDirectory());
  const auto highest = HighestAccepted(store, recordKey);
  if (*serial < highest) {
    LogLine(std::string(kOlder) + ": Serial " + std::to_string(*serial) + ", accepted before " +
            std::to_string(highest));
    throw ERunFailed(kOlder);
  }
  ListSha256 digests = ReadDigests(file);
  RequireWholeEntries(listPath, digests);
  try {
    store.Accept(recordKey, *serial);
  } catch (const EInOutError& error) {
    LogLine(std::string("cannot record the accepted list: ") + error.what());
    throw ERunFailed(kRecord);
  }
  LogLine("patch list verified: Serial " + std::to_string(*serial));
  return digests;
}

}  // namespace tarn
