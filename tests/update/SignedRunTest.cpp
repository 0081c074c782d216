#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sodium.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <string_view>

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
  std::string moreSettings;  // lines the lists get in block settings, each ending "\n"

  SignedRun() {
    publicKey = FormatPublicKey(publisher.publicKey);
    WriteFile(game / "keep.dat", kOld);
  }

  // A list with keep.dat in its new version, its Serial and strong digests.
  std::string ListText(int serial, const std::string& sha256 = Sha256Hex(kNew)) {
    const std::string line = patch.Add("files_critical", "keep.dat", kNew);
    return "[settings]\nRev|0\nSerial|" + std::to_string(serial) + "\n" + moreSettings +
           "[/settings]\n[files_critical]\n" + line + "\n[/files_critical]\n[files_sha256]\n" +
           "keep.dat|" + sha256 + "\n[/files_sha256]\n";
  }
  // ListText with a patch for keep.dat from its old content, and with the
  // patch's SHA-256 when asked.
  std::string ListWithPatch(int serial, bool withSha256) {
    const auto added = patch.AddPatch("keep.dat", kOld, kNew);
    std::string text = ListText(serial) + "[files_delta]\n" + added.line + "\n[/files_delta]\n";
    if (withSha256) {
      text += "[files_delta_sha256]\nkeep.dat|" + test::Md5Hex(kOld) + "|" +
              Sha256Hex(test::ReadFile(added.file)) + "\n[/files_delta_sha256]\n";
    }
    return text;
  }
  fs::path PatchFile() const {
    return served / ("keep.dat." + test::Md5Hex(kOld) + "-" + test::Md5Hex(kNew) + ".delta");
  }
  void Serve(const std::string& text, const std::string& signature) {
    patch.PublishText(text);
    WriteFile(served / "files.lst.sig", signature);
  }
  void ServeSigned(int serial) {
    const std::string text = ListText(serial);
    Serve(text, publisher.Sign(text));
  }
  // The files the launcher keeps in its state folder, but for its log.
  std::vector<fs::path> StateRecords() const {
    std::vector<fs::path> records;
    for (const auto& entry : fs::directory_iterator(state / "TarnUpdater")) {
      // The records of accepted lists, not the log or the record of created files.
      const std::string name = entry.path().filename().string();
      if (name.starts_with("accepted-") || name.starts_with("serial-")) {
        records.push_back(entry.path());
      }
    }
    return records;
  }
  std::map<fs::path, std::string> RecordContents() const {
    std::map<fs::path, std::string> contents;
    if (!fs::exists(state / "TarnUpdater")) return contents;
    for (const auto& record : StateRecords()) contents[record] = test::ReadFile(record);
    return contents;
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
    {"anotherGamesChannel",
     [](SignedRun& run) {
       run.listChannel = "tarn";
       run.moreSettings = "Channel|other-game\n";
       run.ServeSigned(7);
     },
     "patch list is for another channel"},
    {"aChannelToALauncherOfTheDefault",
     [](SignedRun& run) {
       run.moreSettings = "Channel|beta\n";
       run.ServeSigned(7);
     },
     "patch list is for another channel"},
    {"noChannelToALauncherOfAnother",
     [](SignedRun& run) {
       run.listChannel = "beta";
       run.ServeSigned(7);
     },
     "patch list is for another channel"},
    {"channelsDifferInCase",
     [](SignedRun& run) {
       run.listChannel = "Beta";
       run.moreSettings = "Channel|beta\n";
       run.ServeSigned(7);
     },
     "patch list is for another channel"},
    {"expired",
     [](SignedRun& run) {
       run.moreSettings = "Expires|1700000000\n";
       run.listTime = std::chrono::system_clock::from_time_t(1700000000);
       run.ServeSigned(7);
     },
     "patch list expired"},
    {"expiryNotANumber",
     [](SignedRun& run) {
       run.moreSettings = "Expires|soon\n";
       run.ServeSigned(7);
     },
     "patch list damaged"},
    {"aChangedPatchLine",
     [](SignedRun& run) {
       std::string text = run.ListWithPatch(7, true);
       const std::string signature = run.publisher.Sign(text);
       const auto line = text.find("keep.dat|" + test::Md5Hex(kOld));
       text.insert(text.find('\n', line), "0");  // ten times the size
       run.Serve(text, signature);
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
#ifdef _WIN32
  // Known fault: the WinHTTP client does not give up a body without end
  // once past its bound, and the run hangs.
  if (std::string_view(GetParam().name) == "signatureWithoutEnd") GTEST_SKIP() << "known fault";
#endif
  GetParam().arrange(*this);
  const auto before = server.Requests().size();
  const auto records = RecordContents();
  RunUpdate();
  EXPECT_EQ(RecordContents(), records) << "a refused list is not recorded";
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

TEST_F(SignedRun, ListsOfTheLaunchersChannelAndNotYetExpiredUpdate) {
  listChannel = "beta-2.x";
  moreSettings = "Channel|beta-2.x\nExpires|1700000000\n";
  listTime = std::chrono::system_clock::from_time_t(1700000000) - std::chrono::seconds(1);
  ServeSigned(7);
  RunUpdate();
  EXPECT_EQ(Game("keep.dat"), kNew);
  EXPECT_EQ(LastLogLine(), "result: updated 1 files");
}

// The record belongs to key and channel: a list served from a new address
// is still measured against it, and no address is kept.
TEST_F(SignedRun, AddingAMirrorKeepsTheRecordOfAcceptedLists) {
  // What launchers before this one kept: a record per address, holding it.
  const fs::path oldRecord = state / "TarnUpdater" / ("serial-" + std::string(64, 'a'));
  WriteFile(oldRecord, "12\nhttp://player:secret@127.0.0.1/\n");
  WriteFile(state / "TarnUpdater/serial-notarecord", "mine");

  std::string withPassword = server.Url("/");
  withPassword.insert(withPassword.find("//") + 2, "player:secret@");
  ServeSigned(9);
  RunUpdate(false, withPassword);
  ASSERT_EQ(Game("keep.dat"), kNew);
  EXPECT_FALSE(fs::exists(oldRecord));
  EXPECT_TRUE(fs::exists(state / "TarnUpdater/serial-notarecord"));

  fs::remove(state / "TarnUpdater/serial-notarecord");
  const auto records = StateRecords();
  ASSERT_EQ(records.size(), 1u);
  const std::string record = test::ReadFile(records[0]);
  EXPECT_EQ(record.substr(0, record.find('\n')), "9");
  EXPECT_EQ(record.find("127.0.0.1"), std::string::npos) << record;
  EXPECT_EQ(record.find("secret"), std::string::npos) << record;

  test::HttpTestServer mirror;
  mirror.ServeDirectory(served);
  WriteFile(game / "keep.dat", kOld);
  ServeSigned(8);
  RunUpdate(false, mirror.Url("/") + " " + withPassword);
  EXPECT_THAT(LastSteps(3),
              ElementsAreArray(FailedEnding("patch list older than the one installed")));
  EXPECT_EQ(Game("keep.dat"), kOld);
  EXPECT_EQ(mirror.RequestCount("/files.lst.bz2"), 1) << "the mirror served the list";
}

// A PublicKey line that is there but holds no key is a mistake in what was
// shipped: the run stops before it asks anything of the server.
TEST_F(SignedRun, AnUnusablePublicKeyOrChannelFailsTheRunAndTouchesNothing) {
  const struct {
    const char* label;
    std::string key;
    std::string channel;
    const char* reason;
  } cases[] = {
      {"empty", "", "main", "PublicKey in options.ini is not a valid key"},
      {"blank", "   ", "main", "PublicKey in options.ini is not a valid key"},
      {"short", "abc=", "main", "PublicKey in options.ini is not a valid key"},
      {"not base64", std::string(43, '!') + "=", "main",
       "PublicKey in options.ini is not a valid key"},
      {"a key and more", FormatPublicKey(publisher.publicKey) + "x", "main",
       "PublicKey in options.ini is not a valid key"},
      {"channel with a space", FormatPublicKey(publisher.publicKey), "beta test",
       "Channel in options.ini is not a valid channel name"},
  };
  ServeSigned(7);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    publicKey = c.key;
    listChannel = c.channel;
    const auto before = server.Requests().size();
    RunUpdate();
    EXPECT_THAT(LastSteps(3), ElementsAreArray(FailedEnding(c.reason)));
    EXPECT_EQ(server.Requests().size(), before);
    EXPECT_EQ(Game("keep.dat"), kOld);
    EXPECT_EQ(test::ListTree(game), "keep.dat\n");
  }
}

// MD5 over the same channel proves nothing: the strong digest decides.
TEST_F(SignedRun, AFileWhoseMd5MatchesButSha256DoesNotIsRefused) {
  const std::string text = ListText(7, Sha256Hex("what the publisher signed"));
  Serve(text, publisher.Sign(text));
  RunUpdate();
  EXPECT_THAT(LastSteps(3), ElementsAreArray(FailedEnding("damaged download: keep.dat")));
  EXPECT_EQ(Game("keep.dat"), kOld);
}

// A signed list's patch is used only with its SHA-256, and only when the
// patch served is the one signed; otherwise the whole copy comes.
TEST_F(SignedRun, APatchIsUsedOnlyAsSigned) {
  const struct {
    const char* label;
    bool listed;         // the list gives the patch's SHA-256
    bool spoilt;         // the patch served is not the one signed
    const char* logged;  // why the patch was not used; nothing: it was
  } cases[] = {
      {"as signed", true, false, nullptr},
      {"without its SHA-256", false, false, "no SHA-256 for it in the signed list"},
      {"another patch served", true, true, "does not match the list: SHA-256"},
  };
  int serial = 7;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    WriteFile(game / "keep.dat", kOld);
    const std::string text = ListWithPatch(++serial, c.listed);
    Serve(text, publisher.Sign(text));
    if (c.spoilt) {
      std::string bytes = test::ReadFile(PatchFile());
      bytes.back() = static_cast<char>(bytes.back() ^ 1);
      WriteFile(PatchFile(), bytes);
    }
    const auto before = server.Requests().size();
    RunUpdate();
    EXPECT_EQ(Game("keep.dat"), kNew);
    EXPECT_EQ(LastLogLine(), "result: updated 1 files");
    EXPECT_EQ(test::ListTree(game), "keep.dat\n");
    const auto targets = Targets();
    const std::vector<std::string> run(targets.begin() + static_cast<std::ptrdiff_t>(before),
                                       targets.end());
    const std::string log = test::ReadFile(state / "TarnUpdater/launcher.log");
    const std::string last = log.substr(log.rfind("run started"));
    if (c.logged == nullptr) {
      EXPECT_THAT(run, ::testing::Not(::testing::Contains("/keep.dat.bz2")));
    } else {
      EXPECT_THAT(run, ::testing::Contains("/keep.dat.bz2"));
      EXPECT_THAT(last, ::testing::HasSubstr(std::string("patch for keep.dat not used: ")));
      EXPECT_THAT(last, ::testing::HasSubstr(c.logged));
    }
  }
}

TEST_F(SignedRun, WithoutAKeyListsAreUsedAsTheyComeAndTheLogSaysSo) {
  publicKey.reset();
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
