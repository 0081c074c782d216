#include "platform/os/Paths.h"
#include "support/RunLog.h"
#include "support/StateDirectory.h"
#include "update/list/SerialStore.h"
#include "update/list/SignedListContent.h"
#include "update/run/GFilesThread.h"

namespace tarn {
namespace {

constexpr const char* kInvalid = "patch list signature invalid";
constexpr const char* kOlder = "patch list older than the one installed";
constexpr const char* kRecord = "record of accepted patch lists damaged";

// Every file of a signed list must have its strong digest: one without it
// would be installed on the word of MD5 alone.
void AttachSha256(const ListSha256& digests, PatchEntry& entry) {
  const auto found = digests.find(entry.Path);
  if (found == digests.end()) throw EDamagedList("No SHA-256 in the signed list for " + entry.Path);
  entry.Sha256 = found->second;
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

// A record that cannot be read is not taken as "none": that would let an
// older list back in.
std::uint64_t HighestAccepted(const SerialStore& store, const std::string& url) {
  try {
    return store.Highest(url);
  } catch (const EInOutError& error) {
    LogLine(std::string("cannot read the record of accepted lists: ") + error.what());
    throw ERunFailed(kRecord);
  }
}

}  // namespace

std::optional<ListPublicKey> GFilesThread::PinnedKey() {
  if (PublicKey.empty()) {
    LogLine("patch list not verified: no PublicKey in options.ini");
    return std::nullopt;
  }
  const auto parsed = ParsePublicKey(PublicKey);
  if (!parsed.key) {
    LogLine("PublicKey in options.ini cannot be used: " + parsed.error);
    throw ERunFailed("PublicKey in options.ini is malformed");
  }
  return parsed.key;
}

std::string GFilesThread::FetchSignature() {
  // From the address that served the list: the two belong together. Never
  // more than a signature's bytes, and never stored.
  FetchTerms terms;
  terms.Bound = BodyBound{ListSignature().size(), true};
  auto fetched = FetchBytes(Mirrors[ListMirror] + std::string(kListSignatureName),
                            ShowingObserver(false), terms);
  SetFilePosition(0);
  if (fetched.Outcome) return std::move(fetched.Bytes);
  LogLine("patch list signature not fetched: " + fetched.Outcome.Reason);
  const auto kind = fetched.Outcome.Result;
  const bool answered =
      kind == DownloadOutcome::Kind::Permanent || kind == DownloadOutcome::Kind::Oversized;
  throw ERunFailed(answered ? kInvalid : "patch server unreachable");
}

void GFilesThread::CheckSignature(const ListPublicKey& key, const std::string& listPath,
                                  const std::string& signature) {
  const auto verdict = VerifyListSignature(key, listPath, signature);
  if (verdict.Valid()) return;
  LogLine(verdict.reason);
  throw ERunFailed(kInvalid);
}

void GFilesThread::AcceptSignedList(const std::string& listPath, PatchList& list) {
  TListFile file(listPath);
  const auto serial = ReadListSerial(file);
  if (!serial) {
    LogLine(std::string(kInvalid) + ": the signed list has no Serial");
    throw ERunFailed(kInvalid);
  }
  const SerialStore store(LauncherStateDirectory());
  const auto highest = HighestAccepted(store, BaseUrl);
  if (*serial < highest) {
    LogLine(std::string(kOlder) + ": Serial " + std::to_string(*serial) + ", accepted before " +
            std::to_string(highest));
    throw ERunFailed(kOlder);
  }
  const ListSha256 digests = ReadDigests(file);
  for (auto* block : {&list.Critical, &list.Normal}) {
    for (auto& entry : *block) AttachSha256(digests, entry);
  }
  if (list.Self) AttachSha256(digests, *list.Self);
  try {
    store.Accept(BaseUrl, *serial);
  } catch (const EInOutError& error) {
    LogLine(std::string("cannot record the accepted list: ") + error.what());
    throw ERunFailed(kRecord);
  }
  LogLine("patch list verified: Serial " + std::to_string(*serial));
}

}  // namespace tarn
