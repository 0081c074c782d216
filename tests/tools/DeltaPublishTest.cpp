/*
 * Runs the tarn-publish program over a small game tree again and again and checks which patches
 * the list offers, which files lie on the server and what the launcher's own code makes of them.
 * The output directory keeps its history between runs, so the order of publishes within a test
 * decides the result. A test typically changes the big map, publishes, reads the list back and
 * follows its entries to the patch files. Version gives contents that differ in a few bytes, which
 * keeps the patches tiny and lets an old MD5 be traced to its version.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/Md5.h"
#include "support/Sha256File.h"
#include "support/StringHelpers.h"
#include "tests/common/BZip2Data.h"
#include "tests/common/ChildProcess.h"
#include "tests/common/TempDir.h"
#include "update/delta/ApplyPatch.h"
#include "update/list/DeltaList.h"
#include "update/list/ListFile.h"
#include "update/list/ListSignature.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// The length is passed as 32 bits, so the data must stay below 4 GiB.
std::string Md5Of(std::string_view data) {
  MD5Context context;
  MD5Init(context);
  MD5Update(context, data.data(), static_cast<std::uint32_t>(data.size()));
  return DigestToHex(MD5Final(context));
}

struct PublishRun {
  // Stands for no exit status until CaptureOutput has stored one.
  int status = -1;
  std::string output;
};

// One version of a large file: the same random base each time, with a few
// bytes of its own at a place of its own.
std::string Version(int n) {
  std::string content = test::RandomBytes(300'000, 26);
  const std::string mark = "version " + std::to_string(n);
  // Version 1 is marked at byte 20,000 and version 6 at 120,000, so two versions differ in just
  // two short places. The length stays 300,000 up to version 14; from 16 on the position lies past
  // the end and replace throws.
  content.replace(static_cast<std::size_t>(n) * 20'000, mark.size(), mark);
  return content;
}

struct DeltaPublishTest : ::testing::Test {
  // Declared before the two paths, which are built from it.
  TempDir root;
  fs::path game = root / "game";
  fs::path server = root / "server";

  void SetUp() override {
    WriteFile(game / "readme.txt", "read me");
    WriteFile(game / "data/maps/big map.dat", Version(1));
  }

  PublishRun Publish(const std::vector<std::string>& options = {}) {
    return PublishTo(server, options);
  }

  PublishRun PublishTo(const fs::path& output, const std::vector<std::string>& options) {
    // The shell takes the program as $0 and what follows as "$@", which keeps names with spaces
    // whole. Errors join the captured output, and exec makes the exit status the publisher's own.
    std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1",
                                     std::string(TARN_BIN_DIR) + "/tarn-publish"};
    argv.insert(argv.end(), options.begin(), options.end());
    // The two directories follow the options, game first.
    argv.push_back(game.string());
    argv.push_back(output.string());
    PublishRun run;
    run.output = test::CaptureOutput(argv, &run.status);
    return run;
  }

  // Reads the list afresh from the server on each call, so the result reflects the latest publish.
  DeltaList Deltas(DeltaDigests digests = DeltaDigests::kNone) {
    TListFile list((server / "files.lst").string());
    return ReadDeltaList(list, digests);
  }

  // The old MD5s the list has patches from for the big file, in list order.
  std::vector<std::string> PatchedFrom() {
    std::vector<std::string> from;
    const DeltaList deltas = Deltas();
    // Paths in the list use backslashes, though the same file was written with slashes above.
    const auto found = deltas.ByPath.find("data\\maps\\big map.dat");
    // A file without patches has no entry at all, which the tests see as an empty result.
    if (found == deltas.ByPath.end()) return from;
    for (const DeltaPatch& patch : found->second) from.push_back(patch.OldMd5);
    return from;
  }

  fs::path PatchFile(const std::string& path, const DeltaPatch& patch) const {
    std::string relative = DeltaPatchPath(path, patch.OldMd5, patch.NewMd5);
    // DeltaPatchPath can give the list's separators, which would be part of a file name here.
    std::ranges::replace(relative, '\\', '/');
    return server / relative;
  }

  // What the launcher makes of the old content with the listed patch.
  std::string Applied(const std::string& old, const fs::path& patchFile, const DeltaPatch& patch) {
    // A new directory for each patch, so that no earlier result can pass for this one.
    TempDir client;
    WriteFile(client / "file", old);
    fs::copy_file(patchFile, client / "patch");
    // The same path is given twice, so the new content takes the place of the old, and it is read
    // back after Commit.
    auto result = ApplyPatchChecked((client / "patch").string(), (client / "file").string(),
                                    (client / "file").string(), {patch.Size, patch.Sha256},
                                    {patch.NewMd5, {}, 0}, nullptr);
    result->Commit();
    return ReadFile(client / "file");
  }

  std::size_t Count(const fs::path& folder, std::string_view suffix) const {
    std::size_t count = 0;
    // Goes through all folders below, hidden ones too. A folder that does not exist throws instead
    // of counting as zero.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (entry.path().string().ends_with(suffix)) ++count;
    }
    return count;
  }
};

// Each publish patches straight from every one of the last three versions
// (never a chain of steps), and drops the version that fell out together
// with its patch and kept copy.
TEST_F(DeltaPublishTest, DirectPatchesFromTheLastVersionsAndNothingOlder) {
  ASSERT_EQ(Publish().status, 0);
  EXPECT_THAT(PatchedFrom(), IsEmpty());
  // Version 4 expects patches from 3, 2 and 1; version 5 from 4, 3 and 2, which is the first time
  // that one falls out.
  for (int n = 2; n <= 6; ++n) {
    WriteFile(game / "data/maps/big map.dat", Version(n));
    const PublishRun run = Publish({"--rev", std::to_string(n)});
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<std::string> expected;
    // Newest first, as the list has them. For version 2 the lower bound is max(1, -1), so that
    // version 1 is the only one expected.
    for (int old = n - 1; old >= std::max(1, n - 3); --old) expected.push_back(Md5Of(Version(old)));
    EXPECT_THAT(PatchedFrom(), ElementsAreArray(expected)) << "version " << n;
    EXPECT_THAT(run.output, HasSubstr("deltas: " + std::to_string(expected.size()) +
                                      (expected.size() == 1 ? " patch, " : " patches, ")));

    const DeltaList deltas = Deltas();
    for (const DeltaPatch& patch : deltas.ByPath.at("data\\maps\\big map.dat")) {
      const fs::path file = PatchFile("data\\maps\\big map.dat", patch);
      ASSERT_TRUE(fs::exists(file)) << file;
      EXPECT_EQ(fs::file_size(file), patch.Size);
      EXPECT_LT(patch.Size, 1000u) << "a few changed bytes cost a few bytes";
      // Finds which version the patch starts from by its MD5. One that matches no version ends the
      // test with the exception from Version(16).
      int old = 1;
      while (Md5Of(Version(old)) != patch.OldMd5) ++old;
      EXPECT_EQ(Md5Of(Applied(Version(old), file, patch)), Md5Of(Version(n)))
          << "from version " << old << " to " << n;
    }
    // One patch file and one kept copy belong to each older version, so both counts follow the
    // list, and the current version is not among the kept copies.
    EXPECT_EQ(Count(server, ".delta"), expected.size()) << "version " << n;
    EXPECT_EQ(Count(server / ".tarn-publish-history", ".bz2"), expected.size());
  }
}

// Covers two ways a patch could be wrongly made: again for a file that did not change, and from a
// version with the same content as the current one.
TEST_F(DeltaPublishTest, UnchangedFilesKeepTheirPatchesAndARevertedFileIsNoOlderVersion) {
  ASSERT_EQ(Publish().status, 0);
  WriteFile(game / "data/maps/big map.dat", Version(2));
  ASSERT_EQ(Publish().status, 0);
  const auto patches = Deltas().ByPath.at("data\\maps\\big map.dat");
  ASSERT_EQ(patches.size(), 1u);
  struct stat before {};
  ASSERT_EQ(::stat(PatchFile("data\\maps\\big map.dat", patches[0]).c_str(), &before), 0);

  WriteFile(game / "readme.txt", "read me again");
  const PublishRun run = Publish();
  // The patch is still listed after this publish, but none was made for it.
  EXPECT_THAT(run.output, HasSubstr("(made 0)")) << run.output;
  struct stat after {};
  ASSERT_EQ(::stat(PatchFile("data\\maps\\big map.dat", patches[0]).c_str(), &after), 0);
  // Writing a new file and moving it into place would change the inode, and writing in place would
  // change the time, so both are compared.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

  // Back to version 1: patched from version 2, and never from itself.
  WriteFile(game / "data/maps/big map.dat", Version(1));
  ASSERT_EQ(Publish().status, 0);
  // Version 1 was an older version until now. As its content is current again it drops out, and
  // the version it replaced is the one left to patch from.
  EXPECT_THAT(PatchedFrom(), ElementsAreArray({Md5Of(Version(2))}));
}

// Launchers without patches read the list as if the blocks were not there:
// they come last, and the rest of the list is what a publish without
// patches writes.
TEST_F(DeltaPublishTest, TheBlocksComeAfterEverythingAnOldLauncherReads) {
  const fs::path plain = root / "plain";
  ASSERT_EQ(Publish().status, 0);
  // Copied with its hidden state and history after the first publish, so that both outputs go into
  // the second one alike and differ by the option alone.
  fs::copy(server, plain, fs::copy_options::recursive);
  WriteFile(game / "data/maps/big map.dat", Version(2));
  ASSERT_EQ(Publish().status, 0);
  ASSERT_EQ(PublishTo(plain, {"--delta-history", "0"}).status, 0);
  const std::string with = ReadFile(server / "files.lst");
  const std::string without = ReadFile(plain / "files.lst");
  ASSERT_THAT(with, HasSubstr("[files_delta]\r\n"));
  // The list without patches must be an exact prefix of the other, and the next check has the
  // block begin right where that prefix ends.
  EXPECT_EQ(with.substr(0, without.size()), without);
  EXPECT_EQ(with.substr(without.size()).find("[files_delta]"), 0u);
  EXPECT_THAT(without, Not(HasSubstr("delta")));
  EXPECT_EQ(Count(plain, ".delta"), 0u) << "no patches with no history";
  EXPECT_EQ(Count(plain / ".tarn-publish-history", ".bz2"), 0u);
}

TEST_F(DeltaPublishTest, APatchNoSmallerThanTheWholeCopyIsLeftOut) {
  // Text that bzip2 packs far better than a patch from unrelated content.
  WriteFile(game / "data/maps/big map.dat", test::CompressibleBytes(300'000, 1));
  ASSERT_EQ(Publish().status, 0);
  WriteFile(game / "data/maps/big map.dat", test::CompressibleBytes(300'000, 2));
  const PublishRun run = Publish();
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_THAT(PatchedFrom(), IsEmpty());
  EXPECT_EQ(Count(server, ".delta"), 0u);
  // With no patch listed, the summary leaves out its line on them too.
  EXPECT_THAT(run.output, Not(HasSubstr("deltas:")));
}

// After three publishes versions 1 and 2 are kept. Version 4 would be patched from 3, 2 and 1, and
// the damage takes away just the last.
TEST_F(DeltaPublishTest, ADamagedKeptCopyOnlyCostsItsPatch) {
  ASSERT_EQ(Publish().status, 0);
  for (int n = 2; n <= 3; ++n) {
    WriteFile(game / "data/maps/big map.dat", Version(n));
    ASSERT_EQ(Publish().status, 0);
  }
  const fs::path kept = server / ".tarn-publish-history/copies/data/maps" /
                        ("big map.dat." + Md5Of(Version(1)) + ".bz2");
  ASSERT_TRUE(fs::exists(kept));
  std::string damaged = ReadFile(kept);
  // One flipped bit leaves the size as it was, so a check of the size would not notice it.
  damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 1);
  fs::remove(kept);  // a hard link to nothing served any more
  WriteFile(kept, damaged);
  // A kept copy that no record names is dropped.
  WriteFile(server / ".tarn-publish-history/copies/stray.bz2", "left by a publish cut short");

  WriteFile(game / "data/maps/big map.dat", Version(4));
  const PublishRun run = Publish();
  // The damage gives a warning and not a failure, so the new version is still published.
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_THAT(run.output,
              HasSubstr("warning: no patch for \"data\\maps\\big map.dat\" from version " +
                        Md5Of(Version(1))));
  EXPECT_THAT(PatchedFrom(), ElementsAreArray({Md5Of(Version(3)), Md5Of(Version(2))}));
  EXPECT_FALSE(fs::exists(server / ".tarn-publish-history/copies/stray.bz2"));
}

// Signed lists name every patch's SHA-256, and the signature covers the
// patch lines like every other.
TEST_F(DeltaPublishTest, TheSignatureCoversEveryPatchLine) {
  // sodium_init returns 1 when it has run before in this process and -1 when it fails, so anything
  // from 0 up is good.
  ASSERT_GE(sodium_init(), 0);
  const fs::path key = root / "keys/tarn.key";
  fs::create_directories(key.parent_path());
  // Standard error is dropped here, so that the captured text is just the line with the public
  // key.
  std::vector<std::string> keygen = {"/bin/sh", "-c", "exec \"$0\" keygen \"$1\" 2>/dev/null",
                                     std::string(TARN_BIN_DIR) + "/tarn-publish", key.string()};
  int status = -1;
  const std::string line = test::CaptureOutput(keygen, &status);
  ASSERT_EQ(status, 0);
  // Takes the 44 characters after the first equals sign. Without one, npos + 1 wraps to 0 and the
  // text is taken from its start.
  const auto publicKey = ParsePublicKey(line.substr(line.find('=') + 1, 44));
  ASSERT_TRUE(publicKey.key) << publicKey.error;

  ASSERT_EQ(Publish({"--sign", key.string()}).status, 0);
  WriteFile(game / "data/maps/big map.dat", Version(2));
  ASSERT_EQ(Publish({"--sign", key.string()}).status, 0);
  const std::string listPath = (server / "files.lst").string();
  // Read before the list is changed below, so that each changed list is held against the signature
  // of the genuine one.
  const std::string signature = ReadFile(server / "files.lst.sig");
  ASSERT_TRUE(VerifyListSignature(*publicKey.key, listPath, signature).Valid());

  // The signed list is read with its digests required, and the one it names must match the patch
  // file as it lies on the server.
  const DeltaList deltas = Deltas(DeltaDigests::kRequired);
  const DeltaPatch& patch = deltas.ByPath.at("data\\maps\\big map.dat").at(0);
  EXPECT_EQ(patch.Sha256,
            Sha256ToHex(Sha256File(PatchFile("data\\maps\\big map.dat", patch).string())));

  const std::string text = ReadFile(server / "files.lst");
  // The end of the patch line, its size with the line break. For a size of 180 the first change
  // would turn "|180" into "|181".
  const std::string genuine = "|" + std::to_string(patch.Size) + "\r\n";
  const std::string tampered[] = {
      // Another size, another old version, a line added for another file.
      ReplaceAll(text, genuine, "|" + std::to_string(patch.Size + 1) + "\r\n"),
      ReplaceAll(text, "big map.dat|" + patch.OldMd5, "big map.dat|" + std::string(32, '0')),
      ReplaceAll(text, "[/files_delta]",
                 "readme.txt|" + patch.OldMd5 + "|" + patch.NewMd5 + "|9\r\n[/files_delta]"),
  };
  for (const std::string& changed : tampered) {
    // A replacement that found nothing would leave the genuine list, which verifies, and the check
    // below would then fail for a misleading reason.
    ASSERT_NE(changed, text);
    // Written over the served list because the check reads it from that path. Each change starts
    // from the saved text, so they do not add up.
    WriteFile(server / "files.lst", changed);
    EXPECT_EQ(VerifyListSignature(*publicKey.key, listPath, signature).check,
              SignatureCheck::kWrong);
  }
}

}  // namespace
}  // namespace tarn
