#include "update/run/ListFetch.h"

#include "platform/os/Paths.h"
#include "support/CreatedFiles.h"
#include "support/RunLog.h"
#include "update/fetch/DownloadRetry.h"
#include "update/fetch/FetchFile.h"
#include "update/run/RunOutcome.h"
#include "update/run/SignedList.h"

namespace tarn {
namespace {

// Far beyond any real list; a small hostile one can unpack to gigabytes.
constexpr std::uint64_t kMaxListSize = 64 * 1024 * 1024;

}  // namespace

ServedList FetchPatchList(GFilesThread& reports, const std::string& gameDir,
                          const std::vector<std::string>& mirrors,
                          const std::optional<ListPublicKey>& key) {
  const std::string listPath = gameDir + kListName;
  const std::string signaturePath = gameDir + std::string(kListSignatureName);
  // Whatever a killed run left of the list goes first: it is never read.
  DeleteFile(listPath);
  DeleteFile(signaturePath);
  // The first address that answers with the list serves this run, within
  // one file's waiting. The compressed list is no larger than what it may
  // unpack to.
  TWaitBudget waits(GetDownloadRetry().MaxWaitPerFile);
  FetchTerms terms;
  terms.Bound = BodyBound{kMaxListSize, false};
  terms.Waits = &waits;
  DownloadOutcome fetched;
  bool anyAnswered = false;
  bool oversized = false;
  std::size_t mirror = 0;
  for (; mirror < mirrors.size(); ++mirror) {
    fetched = reports.DownloadToFile(mirrors[mirror] + kListName + ".bz2", listPath + ".bz2", true,
                                     terms);
    if (fetched) break;
    LogLine("patch list not fetched from " + WithoutCredentials(mirrors[mirror]) + ": " +
            fetched.Reason);
    DeleteFile(listPath + ".bz2");
    anyAnswered |= fetched.Result == DownloadOutcome::Kind::Permanent;
    oversized |= fetched.Result == DownloadOutcome::Kind::Oversized;
  }
  if (!fetched) {
    if (oversized) throw ERunFailed("patch list damaged");
    throw ERunFailed(anyAnswered ? "patch list not found on the server"
                                 : "patch server unreachable");
  }
  const std::string signature = key ? FetchSignature(mirrors[mirror]) : std::string();
  reports.SetStatus("", "");
  try {
    NoteCreating(ToNativePath(listPath));
    reports.ExtractFile(listPath + ".bz2", listPath, ContentCheck{{}, {}, kMaxListSize});
  } catch (const std::exception& error) {
    LogLine(std::string("patch list not unpacked: ") + error.what());
    throw ERunFailed("patch list damaged");
  }
  if (key) CheckSignature(*key, listPath, signature);
  return {listPath, mirror};
}

}  // namespace tarn
