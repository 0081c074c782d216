#include "update/run/SignedList.h"

#include <chrono>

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
constexpr const char* kOtherChannel = "patch list is for another channel";
constexpr const char* kExpired = "patch list expired";
constexpr const char* kBadKey = "PublicKey in options.ini is not a valid key";

// Every file of a signed list must have its strong digest: one without it
// would be installed on the word of MD5 alone.
void RequireSha256(const ListSha256& digests, const std::string& path) {
  if (!digests.contains(path)) throw EDamagedList("No SHA-256 in the signed list for " + path);
}

// A signed list's own fields in a form no launcher can read can only be a
// publisher's fault: the list is refused as damaged.
template <class Reader>
auto ReadSignedField(TListFile& file, Reader read) {
  try {
    return read(file);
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

// Lists of another game or channel signed with the same key are just as
// valid, so only the channel tells them apart.
void CheckChannel(TListFile& file, const std::string& wanted) {
  const std::string channel = ReadListChannel(file);
  if (channel == wanted) return;
  LogLine(std::string(kOtherChannel) + ": the list is for channel \"" + channel +
          "\", this launcher follows \"" + wanted + "\"");
  throw ERunFailed(kOtherChannel);
}

void CheckExpiry(TListFile& file, std::chrono::system_clock::time_point now) {
  const auto expiry = ReadSignedField(file, ReadListExpiry);
  if (!expiry || now < *expiry) return;
  const auto seconds = [](auto time) {
    return std::to_string(
        std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count());
  };
  LogLine(std::string(kExpired) + ": it expired at " + seconds(*expiry) + ", the time is now " +
          seconds(now) + " (seconds since 1970 UTC)");
  throw ERunFailed(kExpired);
}

// A record that cannot be read is not taken as "none": that would let an
// older list back in.
std::uint64_t HighestAccepted(const SerialStore& store, const ListSource& source) {
  try {
    return store.Highest(source);
  } catch (const EInOutError& error) {
    LogLine(std::string("cannot read the record of accepted lists: ") + error.what());
    throw ERunFailed(kRecord);
  }
}

}  // namespace

// A PublicKey line that is there but unusable is a mistake in what was
// shipped, never a wish to turn verification off.
std::optional<ListPublicKey> PinnedKey(const RunSettings& settings) {
  if (!settings.PublicKey) {
    LogLine("patch list not verified: no PublicKey in options.ini");
    return std::nullopt;
  }
  const auto parsed = ParsePublicKey(*settings.PublicKey);
  if (!parsed.Key) {
    LogLine("PublicKey in options.ini cannot be used: " + parsed.Error);
    throw ERunFailed(kBadKey);
  }
  if (!IsChannelName(settings.Channel)) {
    LogLine("Channel in options.ini cannot be used: \"" + settings.Channel + "\" is not 1 to " +
            std::to_string(kMaxChannelLength) + " of A-Z a-z 0-9 . _ -");
    throw ERunFailed("Channel in options.ini is not a valid channel name");
  }
  return parsed.Key;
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
  LogLine(verdict.Reason);
  throw ERunFailed(kInvalid);
}

ListSha256 AcceptSignedList(const ListPublicKey& key, const std::string& listPath,
                            const RunSettings& settings) {
  TListFile file(listPath);
  const auto serial = ReadListSerial(file);
  if (!serial) {
    LogLine(std::string(kInvalid) + ": the signed list has no Serial");
    throw ERunFailed(kInvalid);
  }
  CheckChannel(file, settings.Channel);
  CheckExpiry(file, settings.ListClock());
  const SerialStore store(LauncherStateDirectory());
  const ListSource source{key, settings.Channel};
  const auto highest = HighestAccepted(store, source);
  if (*serial < highest) {
    LogLine(std::string(kOlder) + ": Serial " + std::to_string(*serial) + ", accepted before " +
            std::to_string(highest));
    throw ERunFailed(kOlder);
  }
  ListSha256 digests = ReadSignedField(file, ReadListSha256);
  RequireWholeEntries(listPath, digests);
  try {
    store.Accept(source, *serial);
  } catch (const EInOutError& error) {
    LogLine(std::string("cannot record the accepted list: ") + error.what());
    throw ERunFailed(kRecord);
  }
  // Left behind, they would only keep addresses (and passwords) on disk.
  for (const auto& failure : store.RemoveAddressRecords()) {
    LogLine("cannot remove an old record of accepted lists: " + failure);
  }
  LogLine("patch list verified: Serial " + std::to_string(*serial) + ", channel " +
          settings.Channel);
  return digests;
}

}  // namespace tarn
