/*
 * Drives the tarn-publish program as a child process over a small game tree and checks the list,
 * detached signature and bzip2 copies it leaves in the output directory. SetUp writes the tree,
 * MakeKey has the program write a signing key and keeps the printed public half, and the Publish
 * helpers run it into a chosen directory. MakeKey has to come before PublishSigned and PublicKey,
 * which use what it leaves behind. The tests then read the output back through the list and
 * signature readers. They expect exit status 1 for a run that is refused and 2 for arguments that
 * are rejected.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/Sha256File.h"
#include "support/StringHelpers.h"
#include "tests/common/BZip2Data.h"
#include "tests/common/ChildProcess.h"
#include "tests/common/TempDir.h"
#include "update/list/ListFile.h"
#include "update/list/ListSignature.h"
#include "update/list/SignedListContent.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

struct PublishRun {
  // Starts at -1 so that a run whose status was not filled in cannot pass for a success.
  int status = -1;
  std::string output;
};

// shellPrefix runs in the shell before the publisher replaces it.
PublishRun RunPublisher(const std::vector<std::string>& args, const std::string& redirect = "2>&1",
                        const std::string& shellPrefix = "") {
  std::vector<std::string> argv = {"/bin/sh", "-c", shellPrefix + "exec \"$0\" \"$@\" " + redirect,
                                   std::string(TARN_BIN_DIR) + "/tarn-publish"};
  argv.insert(argv.end(), args.begin(), args.end());
  PublishRun run;
  run.output = test::CaptureOutput(argv, &run.status);
  return run;
}

// The entry paths of the list's three blocks.
std::vector<std::string> ListedPaths(TListFile& list) {
  std::vector<std::string> paths;
  for (const char* block : {"self", "files_critical", "files_normal"}) {
    for (const auto& line : list.ReadSection(block)) {
      // The path is the third field. A FAIL line has no separators and would make at(2) throw, so
      // it is passed over; a malformed entry still throws and fails the test.
      if (line != "FAIL") paths.push_back(SplitFields(line, "|").at(2));
    }
  }
  return paths;
}

struct SignedPublishTest : ::testing::Test {
  // Has to stay the first member: the paths below are built from it, and members are initialised
  // in the order they are declared.
  TempDir root;
  fs::path game = root / "game";
  fs::path server = root / "server";
  fs::path keyFile = root / "keys/tarn.key";
  std::string publicKeyLine;

  void SetUp() override {
    // Gives 1 rather than 0 when libsodium is already set up, as for the second test in one
    // process; only a negative value is a failure.
    ASSERT_GE(sodium_init(), 0);
    WriteFile(game / "Launcher", "launcher build 2");
    WriteFile(game / "bin/game.exe", test::RandomBytes(300'000));
    WriteFile(game / "data/maps/level 1.map", test::CompressibleBytes(200'000));
    WriteFile(game / "data/empty.dat", "");
    // Makes the folder but not the key, because keygen refuses a file that exists.
    fs::create_directories(keyFile.parent_path());
  }

  void MakeKey() {
    // Dropping stderr leaves the PublicKey line alone in the output, which PublicKey() later cuts
    // by position.
    const PublishRun run = RunPublisher({"keygen", keyFile.string()}, "2>/dev/null");
    ASSERT_EQ(run.status, 0);
    publicKeyLine = run.output;
  }

  ListPublicKey PublicKey() const {
    // Skips the 10 characters of "PublicKey=" and takes the 44 of the key, 43 base64 characters
    // and one "=", which leaves the newline behind.
    const auto parsed = ParsePublicKey(publicKeyLine.substr(std::string("PublicKey=").size(), 44));
    EXPECT_TRUE(parsed.key) << parsed.error;
    return parsed.key.value_or(ListPublicKey{});
  }

  PublishRun Publish(std::vector<std::string> options, const fs::path& output) {
    // The options go first, then the game tree, then the output directory. The vector is taken by
    // value, so the caller's list stays as it was.
    options.push_back(game.string());
    options.push_back(output.string());
    return RunPublisher(options);
  }

  PublishRun PublishSigned(const fs::path& output) {
    return Publish({"--sign", keyFile.string(), "--self", "Launcher", "--critical", "bin/*"},
                   output);
  }

  std::uint64_t SerialOf(const fs::path& output) {
    TListFile list((output / "files.lst").string());
    const auto serial = ReadListSerial(list);
    EXPECT_TRUE(serial);
    // A list without a serial has already failed the test by now; the 0 only lets the helper
    // return.
    return serial.value_or(0);
  }
};

TEST_F(SignedPublishTest, KeygenWritesAnOwnerOnlyKeyAndNeverOverwrites) {
  // Even a umask that would let everyone read it.
  const PublishRun made = RunPublisher({"keygen", keyFile.string()}, "2>/dev/null", "umask 000; ");
  ASSERT_EQ(made.status, 0);
  // MatchesRegex must match the whole output, so nothing but this one line may reach stdout. 32
  // bytes in base64 make 43 characters and one "=".
  EXPECT_THAT(made.output, MatchesRegex("PublicKey=[A-Za-z0-9+/]{43}=\n"));
  struct stat info {};
  ASSERT_EQ(::stat(keyFile.c_str(), &info), 0);
  // The mask drops the file type but keeps the setuid, setgid and sticky bits. Under umask 000 the
  // shell takes no bits away, so 0600 must come from the publisher.
  EXPECT_EQ(info.st_mode & 07777, 0600u);

  const std::string key = ReadFile(keyFile);
  const PublishRun again = RunPublisher({"keygen", keyFile.string()});
  EXPECT_EQ(again.status, 1);
  EXPECT_THAT(again.output, HasSubstr("exists already"));
  EXPECT_EQ(ReadFile(keyFile), key);

  // Nor through a link, even one that leads nowhere yet.
  fs::create_symlink(root / "elsewhere.key", root / "link.key");
  // An existence test that follows links would call this path free, and writing through it would
  // create elsewhere.key.
  EXPECT_EQ(RunPublisher({"keygen", (root / "link.key").string()}).status, 1);
  EXPECT_FALSE(fs::exists(root / "elsewhere.key"));
  EXPECT_EQ(RunPublisher({"keygen"}).status, 2);
}

TEST_F(SignedPublishTest, TheSignatureVerifiesAndTheListCarriesEveryFilesSha256) {
  MakeKey();
  const PublishRun run = PublishSigned(server);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("for launchers with " + publicKeyLine));

  const std::string list = ReadFile(server / "files.lst");
  const std::string signature = ReadFile(server / "files.lst.sig");
  // Must hold before the next call, which takes no length for the signature and reads
  // crypto_sign_BYTES from it.
  ASSERT_EQ(signature.size(), std::size_t{crypto_sign_BYTES});
  // Checks with libsodium directly that the signature covers the exact bytes of the list file,
  // independently of VerifyListSignature, which is tried next.
  EXPECT_EQ(crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                        reinterpret_cast<const unsigned char*>(list.data()),
                                        list.size(), PublicKey().data()),
            0);
  EXPECT_TRUE(VerifyListSignature(PublicKey(), (server / "files.lst").string(),
                                  ReadFile(server / "files.lst.sig"))
                  .Valid());

  TListFile reader((server / "files.lst").string());
  const ListSha256 digests = ReadListSha256(reader);
  const std::vector<std::string> paths = ListedPaths(reader);
  EXPECT_EQ(paths.size(), 4u);
  // With equal counts and each path found below, no digest can belong to a file that the list does
  // not name.
  EXPECT_EQ(digests.size(), paths.size());
  for (const std::string& path : paths) {
    // The list spells paths with backslashes: bin\game.exe becomes bin/game.exe on disk, while the
    // digest is looked up under the listed spelling.
    const std::string native = ReplaceAll(path, "\\", "/");
    ASSERT_TRUE(digests.contains(path)) << path;
    EXPECT_EQ(digests.find(path)->second, Sha256ToHex(Sha256File((game / native).string())))
        << path;
  }
  // The launcher's readers still see the list as before.
  EXPECT_EQ(reader.ReadValue("settings", "Rev"), "1");
}

TEST_F(SignedPublishTest, EveryPublishRaisesTheSerial) {
  MakeKey();
  ASSERT_EQ(PublishSigned(server).status, 0);
  const std::uint64_t first = SerialOf(server);
  ASSERT_EQ(PublishSigned(server).status, 0) << "nothing changed";
  const std::uint64_t second = SerialOf(server);
  EXPECT_GT(second, first);
  WriteFile(game / "data/new.dat", "new");
  ASSERT_EQ(PublishSigned(server).status, 0);
  const std::uint64_t third = SerialOf(server);
  EXPECT_GT(third, second);

  // Without the state file, or into a fresh directory, it does not fall back
  // below what launchers may have accepted from a publish a while ago.
  fs::remove(server / ".tarn-publish-state");
  ASSERT_EQ(PublishSigned(server).status, 0);
  // The serial may drop a little, but by less than 10: after a third of 1000, 991 passes and 990
  // does not.
  EXPECT_GT(SerialOf(server), third - 10);
  ASSERT_EQ(PublishSigned(root / "fresh").status, 0);
  // The fresh directory holds nothing of the earlier publishes, so its serial is measured against
  // the first one only.
  EXPECT_GT(SerialOf(root / "fresh"), first - 10);
  EXPECT_TRUE(VerifyListSignature(PublicKey(), (server / "files.lst").string(),
                                  ReadFile(server / "files.lst.sig"))
                  .Valid());
}

// The names renamed into the top of the output, in the order the kernel saw.
std::vector<std::string> NamesMovedInto(const fs::path& dir, const std::function<void()>& act) {
  // Non-blocking, so that the read loop ends with an error once the queue is empty instead of
  // waiting for more.
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  EXPECT_GE(watch, 0);
  // Reports renames into dir itself, not into its subdirectories, nor files written in place. The
  // directory must exist already, and the watch must stand before act runs; the kernel queues the
  // events meanwhile.
  EXPECT_GE(::inotify_add_watch(watch, dir.c_str(), IN_MOVED_TO), 0);
  act();
  std::vector<std::string> names;
  alignas(inotify_event) char buffer[64 * 1024];
  for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
    for (char* at = buffer; at < buffer + n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      if (event->len > 0) names.emplace_back(event->name);
      // len counts the name with its padding of zero bytes, so header plus len leads to the next
      // event. The name itself ends at its first zero byte.
      at += sizeof(inotify_event) + event->len;
    }
  }
  ::close(watch);
  return names;
}

TEST_F(SignedPublishTest, TheSignatureGoesUpBeforeTheList) {
  MakeKey();
  fs::create_directories(server);
  const auto order = NamesMovedInto(server, [&] { ASSERT_EQ(PublishSigned(server).status, 0); });
  const auto at = [&](const std::string& name) {
    // A name that never arrived gets order's size, one past the last position, which is why the
    // first check below compares with std::ssize.
    return std::ranges::find(order, name) - order.begin();
  };
  ASSERT_LT(at("files.lst.sig"), std::ssize(order)) << ::testing::PrintToString(order);
  EXPECT_LT(at("files.lst.sig"), at("files.lst"));
  EXPECT_LT(at("files.lst"), at("files.lst.bz2"));
  EXPECT_LT(at("Launcher.bz2"), at("files.lst.sig")) << "the copies go up first";
}

// The lines of text without the ones a signed list adds.
std::string WithoutSignedParts(const std::string& text) {
  std::string kept;
  bool inBlock = false;
  for (std::size_t at = 0; at < text.size();) {
    // end lies just past the newline, so a kept line retains its \r\n and the result can be
    // compared byte for byte.
    const std::size_t end = text.find('\n', at) + 1;
    const std::string line = text.substr(at, end - at);
    at = end;
    if (line == "[files_sha256]\r\n") inBlock = true;
    const bool signedKey = line.starts_with("Serial|") || line.starts_with("Channel|");
    if (!inBlock && !signedKey) kept += line;
    // Cleared only after the line was judged, just as the opening line sets the flag before, so
    // both marker lines are dropped with the block.
    if (line == "[/files_sha256]\r\n") inBlock = false;
  }
  return kept;
}

TEST_F(SignedPublishTest, AnUnsignedPublishWritesTheListAsBefore) {
  MakeKey();
  ASSERT_EQ(Publish({"--self", "Launcher"}, root / "plain").status, 0);
  ASSERT_EQ(Publish({"--self", "Launcher", "--sign", keyFile.string()}, root / "signed").status, 0);
  EXPECT_FALSE(fs::exists(root / "plain/files.lst.sig"));
  const std::string plain = ReadFile(root / "plain/files.lst");
  const std::string signedList = ReadFile(root / "signed/files.lst");
  EXPECT_THAT(plain, Not(HasSubstr("Serial")));
  EXPECT_THAT(plain, Not(HasSubstr("files_sha256")));
  // Without this, a --sign that added nothing to the list would pass the comparison below.
  EXPECT_NE(signedList, plain);
  EXPECT_EQ(WithoutSignedParts(signedList), plain);
  for (const char* copy : {"Launcher.bz2", "bin/game.exe.bz2", "data/maps/level 1.map.bz2"}) {
    EXPECT_EQ(ReadFile(root / "plain" / copy), ReadFile(root / "signed" / copy)) << copy;
  }
}

TEST_F(SignedPublishTest, ChannelAndExpiryGoIntoTheSignedList) {
  MakeKey();
  ASSERT_EQ(PublishSigned(root / "plain").status, 0);
  TListFile plain((root / "plain/files.lst").string());
  EXPECT_EQ(plain.ReadValue("settings", "Channel"), "main") << "written even when not asked for";
  EXPECT_EQ(ReadListExpiry(plain), std::nullopt);

  // Rounded down here and up after the run, so whole seconds still bracket the publisher's clock:
  // a run from 12:00:00.4 to 12:00:01.2 gives 12:00:00 and 12:00:02, each moved on by 30 days
  // below.
  const auto before = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  const PublishRun run =
      Publish({"--sign", keyFile.string(), "--channel", "beta-2.x", "--expires", "30"}, server);
  const auto after = std::chrono::ceil<std::chrono::seconds>(std::chrono::system_clock::now());
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_THAT(run.output, MatchesRegex("(.|\n)*channel beta-2.x, expires "
                                       "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8} UTC, for "
                                       "launchers with PublicKey=(.|\n)*"));
  TListFile list((server / "files.lst").string());
  EXPECT_EQ(ReadListChannel(list), "beta-2.x");
  const auto expiry = ReadListExpiry(list);
  ASSERT_TRUE(expiry);
  EXPECT_GE(*expiry, before + std::chrono::days(30));
  EXPECT_LE(*expiry, after + std::chrono::days(30));
  EXPECT_TRUE(VerifyListSignature(PublicKey(), (server / "files.lst").string(),
                                  ReadFile(server / "files.lst.sig"))
                  .Valid());
}

TEST_F(SignedPublishTest, ChannelAndExpiryThatCannotServeAreRefused) {
  MakeKey();
  const std::vector<std::vector<std::string>> refused = {
      {"--channel", "beta"},  // without --sign
      {"--expires", "7"},
      {"--sign", keyFile.string(), "--channel", "beta test"},
      {"--sign", keyFile.string(), "--channel", ""},
      {"--sign", keyFile.string(), "--channel", std::string(33, 'b')},
      {"--sign", keyFile.string(), "--channel", "b\xc3\xa9ta"},
      {"--sign", keyFile.string(), "--expires", "0"},
      {"--sign", keyFile.string(), "--expires", "-1"},
      {"--sign", keyFile.string(), "--expires", "1.5"},
      {"--sign", keyFile.string(), "--expires", "36601"},
  };
  for (const auto& options : refused) {
    SCOPED_TRACE(::testing::PrintToString(options));
    const PublishRun run = Publish(options, server);
    EXPECT_EQ(run.status, 2);
    // Each case ends in the refused option and its value, so the last but one element is the name
    // the message must mention.
    EXPECT_THAT(run.output, HasSubstr(options[options.size() - 2]));
    // The test never creates this directory, so finding it would mean that a refused run had
    // written something.
    EXPECT_FALSE(fs::exists(server));
  }
}

TEST_F(SignedPublishTest, AKeyThatCannotServeStopsThePublishBeforeAnyWrite) {
  MakeKey();
  const std::string key = ReadFile(keyFile);
  // Each case changes one thing: the readable key is intact, and the other two files have mode
  // 0600, so that their content and not their mode is what gets refused.
  const struct {
    const char* label;
    std::function<void(const fs::path&)> make;
    const char* says;
  } cases[] = {
      {"missing", [](const fs::path&) {}, "cannot open"},
      {"readable by others",
       [&](const fs::path& f) {
         WriteFile(f, key);
         fs::permissions(f, fs::perms(0644));
       },
       "may be read by others (mode 0644)"},
      {"not a key",
       [](const fs::path& f) {
         WriteFile(f, "PublicKey=abc\n");
         fs::permissions(f, fs::perms(0600));
       },
       "is not a tarn-publish signing key"},
      {"damaged",
       [&](const fs::path& f) {
         WriteFile(f, key.substr(0, key.size() - 6) + "\n");
         fs::permissions(f, fs::perms(0600));
       },
       "is damaged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path file = root / "keys" / c.label;
    c.make(file);
    const PublishRun run = Publish({"--sign", file.string()}, server);
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.output, HasSubstr(c.says));
    EXPECT_FALSE(fs::exists(server));
  }
}

TEST_F(SignedPublishTest, AfterASignedPublishAnUnsignedOneIsRefused) {
  MakeKey();
  ASSERT_EQ(PublishSigned(server).status, 0);
  const std::string list = ReadFile(server / "files.lst.bz2");
  // Gives the next publish something new to write, so an unchanged list shows a refusal and not a
  // run with nothing to do.
  WriteFile(game / "data/new.dat", "new");
  const PublishRun run = Publish({}, server);
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.output, HasSubstr("was signed: give --sign KEYFILE"));
  EXPECT_EQ(ReadFile(server / "files.lst.bz2"), list);
  EXPECT_FALSE(fs::exists(server / "data/new.dat.bz2"));
}

}  // namespace
}  // namespace tarn
