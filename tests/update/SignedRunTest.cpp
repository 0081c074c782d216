#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sodium.h>

#include <functional>
#include <string>

#include "support/Sha256File.h"
#include "tests/common/BZip2Data.h"
#include "tests/update/UpdateRunFixture.h"
#include "update/list/ListSignature.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::UpdateRun;
using test::WriteFile;
using ::testing::ElementsAreArray;
using ::testing::UnorderedElementsAre;

std::string Sha256Hex(std::string_view data) {
  Sha256Hasher hasher;
  hasher.Update(data.data(), data.size());
  return Sha256ToHex(hasher.Final());
}

// A publisher's key, made by libsodium.
struct Signer {
  ListPublicKey publicKey{};
  unsigned char secretKey[crypto_sign_SECRETKEYBYTES]{};
  Signer() { crypto_sign_keypair(publicKey.data(), secretKey); }
  std::string Sign(std::string_view text) const {
    std::string signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                         secretKey);
    return signature;
  }
};

constexpr const char* kOld = "old content";
constexpr const char* kNew = "new content";

struct SignedRun : UpdateRun {
  Signer publisher;

  SignedRun() {
    publicKey = FormatPublicKey(publisher.publicKey);
    WriteFile(game / "keep.dat", kOld);
  }

  // A list with keep.dat in its new version, its Serial and strong digests.
  std::string ListText(int serial, const std::string& sha256 = Sha256Hex(kNew)) {
    const std::string line = patch.Add("files_critical", "keep.dat", kNew);
    return "[settings]\nRev|0\nSerial|" + std::to_string(serial) +
           "\n[/settings]\n[files_critical]\n" + line + "\n[/files_critical]\n[files_sha256]\n" +
           "keep.dat|" + sha256 + "\n[/files_sha256]\n";
  }
  void Serve(const std::string& text, const std::string& signature) {
    patch.PublishText(text);
    WriteFile(served / "files.lst.sig", signature);
  }
  void ServeSigned(int serial) {
    const std::string text = ListText(serial);
    Serve(text, publisher.Sign(text));
  }
  std::vector<std::string> Targets() const {
    std::vector<std::string> targets;
    for (const auto& request : server.Requests()) targets.push_back(request.target);
    return targets;
  }
};

TEST_F(SignedRun, AListSignedWithThePinnedKeyUpdates) {
  ServeSigned(7);
  RunUpdate();
  EXPECT_EQ(Game("keep.dat"), kNew);
  EXPECT_EQ(LastLogLine(), "result: updated 1 files");
  EXPECT_EQ(test::ListTree(game), "keep.dat\n") << "signature and list are gone";
}

// Each refusal comes before any game file is asked for, and leaves the game
// exactly as it was.
struct Refusal {
  const char* name;
  std::function<void(SignedRun&)> arrange;
  const char* reason;
  friend void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }
};

const Refusal kRefusals[] = {
    {"oneChangedByte",
     [](SignedRun& run) {
       std::string text = run.ListText(7);
       const std::string signature = run.publisher.Sign(text);
       text[text.find("Rev|0")] = 'r';
       run.Serve(text, signature);
     },
     "patch list signature invalid"},
    {"anotherKey",
     [](SignedRun& run) {
       const std::string text = run.ListText(7);
       run.Serve(text, Signer().Sign(text));
     },
     "patch list signature invalid"},
    {"missingSignature", [](SignedRun& run) { run.patch.PublishText(run.ListText(7)); },
     "patch list signature invalid"},
    {"truncatedSignature",
     [](SignedRun& run) {
       const std::string text = run.ListText(7);
       run.Serve(text, run.publisher.Sign(text).substr(0, 40));
     },
     "patch list signature invalid"},
    {"unsignedList",
     [](SignedRun& run) {
       run.patch.Add("files_critical", "keep.dat", kNew);
       run.patch.Publish();
     },
     "patch list signature invalid"},
    {"signatureAnnouncedAsAGibibyte",
     [](SignedRun& run) {
       run.ServeSigned(7);
       test::Reply huge = test::Reply::Ok(std::string(64, 's'));
       huge.headers = {{"Content-Length", "1073741824"}};
       huge.lengthSent = false;
       run.server.Set("/files.lst.sig", std::move(huge));
     },
     "patch list signature invalid"},
    {"signatureWithoutEnd",
     [](SignedRun& run) {
       run.ServeSigned(7);
       test::Reply endless = test::Reply::Ok(test::RandomBytes(64 * 1024 * 1024));
       endless.lengthSent = false;
       run.server.Set("/files.lst.sig", std::move(endless));
     },
     "patch list signature invalid"},
    {"olderThanOneAccepted",
     [](SignedRun& run) {
       run.ServeSigned(9);
       run.RunUpdate();
       WriteFile(run.game / "keep.dat", kOld);
       run.ServeSigned(8);
     },
     "patch list older than the one installed"},
};

class SignedRunRefusal : public SignedRun, public ::testing::WithParamInterface<Refusal> {};

TEST_P(SignedRunRefusal, FailsBeforeAnyGameFileIsFetched) {
  GetParam().arrange(*this);
  const auto before = server.Requests().size();
  RunUpdate();
  const std::string reason = GetParam().reason;
  EXPECT_THAT(LastSteps(3), ElementsAreArray(FailedEnding(reason)));
  const auto targets = Targets();
  EXPECT_THAT(std::vector<std::string>(targets.begin() + static_cast<std::ptrdiff_t>(before),
                                       targets.end()),
              UnorderedElementsAre("/files.lst.sig", "/files.lst.bz2"));
  EXPECT_EQ(Game("keep.dat"), kOld);
  EXPECT_EQ(test::ListTree(game), "keep.dat\n");
  EXPECT_EQ(LastLogLine(), "result: failed: " + reason);
  EXPECT_LT(server.BytesSent(), 16u * 1024 * 1024)
      << "a signature is read no further than 64 bytes";
}

INSTANTIATE_TEST_SUITE_P(Cases, SignedRunRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// A signed list's sizes are exact: one byte more is not what was signed.
TEST_F(SignedRun, AFileOneByteLongerThanSignedIsRefused) {
  ServeSigned(7);
  WriteFile(served / "keep.dat.bz2", test::ReadFile(served / "keep.dat.bz2") + "x");
  RunUpdate();
  EXPECT_THAT(LastSteps(3),
              ElementsAreArray(FailedEnding("download larger than listed: keep.dat")));
  EXPECT_EQ(Game("keep.dat"), kOld);
  EXPECT_EQ(test::ListTree(game), "keep.dat\n");
}

// MD5 over the same channel proves nothing: the strong digest decides.
TEST_F(SignedRun, AFileWhoseMd5MatchesButSha256DoesNotIsRefused) {
  const std::string text = ListText(7, Sha256Hex("what the publisher signed"));
  Serve(text, publisher.Sign(text));
  RunUpdate();
  EXPECT_THAT(LastSteps(3), ElementsAreArray(FailedEnding("damaged download: keep.dat")));
  EXPECT_EQ(Game("keep.dat"), kOld);
}

TEST_F(SignedRun, WithoutAKeyListsAreUsedAsTheyComeAndTheLogSaysSo) {
  publicKey.clear();
  patch.Add("files_critical", "keep.dat", kNew);
  patch.Publish();
  RunUpdate();
  EXPECT_EQ(Game("keep.dat"), kNew);
  const std::string log = test::ReadFile(state / "TarnUpdater/launcher.log");
  EXPECT_NE(log.find("patch list not verified"), std::string::npos);
  EXPECT_THAT(Targets(), UnorderedElementsAre("/files.lst.bz2", "/keep.dat.bz2"));
}

}  // namespace
}  // namespace tarn
