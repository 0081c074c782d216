#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/handover/Handover.h"
#include "support/Md5.h"
#include "support/StringHelpers.h"
#include "tests/common/BZip2Data.h"
#include "tests/common/BlockingChannel.h"
#include "tests/common/ChildProcess.h"
#include "tests/common/RecordingReceiver.h"
#include "tests/common/TempDir.h"
#include "tests/common/WorkerHarness.h"
#include "tests/update/UpdateRunFixture.h"
#include "update/list/ListFile.h"
#include "update/run/GFilesThread.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

struct PublishRun {
  int status = -1;
  std::string output;  // standard output and error together
};

PublishRun RunPublisher(const std::vector<std::string>& args) {
  // The program becomes $0 and the arguments "$@", so spaces and special characters in them are
  // not read by the shell, and exec passes on the publisher's exit status.
  std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1",
                                   std::string(TARN_BIN_DIR) + "/tarn-publish"};
  argv.insert(argv.end(), args.begin(), args.end());
  PublishRun run;
  run.output = test::CaptureOutput(argv, &run.status);
  return run;
}

std::string Md5Of(std::string_view data) {
  MD5Context context;
  MD5Init(context);
  MD5Update(context, data.data(), static_cast<std::uint32_t>(data.size()));
  return DigestToHex(MD5Final(context));
}

// Every regular file below root (links followed) with the digest of its
// content: small enough to show when trees differ.
std::map<std::string, std::string> Contents(const fs::path& root) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // A link to a file counts with the content it leads to, while a link to a folder is not
    // entered.
    if (fs::is_regular_file(entry.path())) {
      // Keyed by the path below root with forward slashes, so that trees in different places
      // compare equal.
      contents[entry.path().lexically_relative(root).generic_string()] =
          Md5Of(ReadFile(entry.path()));
    }
  }
  return contents;
}

// Inode and modification time of each compressed copy: what changes when a
// copy is written again.
std::map<std::string, std::pair<ino_t, std::int64_t>> CopyStamps(const fs::path& root) {
  std::map<std::string, std::pair<ino_t, std::int64_t>> stamps;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat info {};
    const std::string name = entry.path().lexically_relative(root).generic_string();
    // The compressed list changes whenever the list does, so it would tell nothing about the
    // copies of game files.
    if (name.ends_with(".bz2") && name != "files.lst.bz2" &&
        ::stat(entry.path().c_str(), &info) == 0) {
      // Seconds and nanoseconds go into one number: 2 s and 5 ns give 2,000,000,005. Two writes
      // within one second thus still differ.
      stamps[name] = {info.st_ino, info.st_mtim.tv_sec * 1'000'000'000LL + info.st_mtim.tv_nsec};
    }
  }
  return stamps;
}

// Fields come last first, so a line "path|md5|size" has its path at index 2. A line with fewer
// fields throws from at.
std::vector<std::string> PathsOf(const std::vector<std::string>& lines) {
  std::vector<std::string> paths;
  paths.reserve(lines.size());
  for (const auto& line : lines) paths.push_back(SplitFields(line, "|").at(2));
  return paths;
}

struct PublisherTest : ::testing::Test {
  TempDir root;
  fs::path game = root / "game";
  fs::path server = root / "server";

  // A small game: nested folders, an empty file, a space in a name, a link
  // inside the game, data that does and does not compress, the launcher.
  void MakeGame() {
    WriteFile(game / "Launcher", "launcher build 2");
    // Larger than the 900,000 bytes of bzip2's largest block, so the copy holds more than one
    // block in its stream.
    WriteFile(game / "bin/game.exe", test::RandomBytes(1'500'000));
    WriteFile(game / "bin/sub/tool.exe", "tool");
    WriteFile(game / "lib/render.dll", test::RandomBytes(5000, 2));
    WriteFile(game / "data/maps/level 1.map", test::CompressibleBytes(2'000'000));
    WriteFile(game / "data/empty.dat", "");
    // The target is relative to the link's own folder, so it leads to data/maps. The link is made
    // last in data, when that folder is there.
    fs::create_symlink("maps/level 1.map", game / "data/alias.dat");
    WriteFile(game / "readme.txt", "read me");
  }

  // Takes the options by value, so the two directories are added to a copy and a caller's list can
  // be used again.
  PublishRun Publish(std::vector<std::string> options, const fs::path& output) {
    options.push_back(game.string());
    options.push_back(output.string());
    return RunPublisher(options);
  }
};

// The client side of a run, with the launcher's own reader and extractor.
struct Client {
  TempDir dir;
  // The order of the members matters: the channel refers to the handover and the worker to the
  // channel and the window, so each must exist before its user and outlive it.
  THandover handover;
  test::BlockingChannel channel{handover};
  test::RecordingReceiver window;
  GFilesThread worker{channel, window};

  // Fetches serverFile as the launcher saves a download, and unpacks it.
  void Fetch(const fs::path& serverFile, const std::string& entryPath) {
    // The launcher's form of the path, with the entry's backslashes. It is turned into a native
    // path just for the calls that copy the file here.
    const std::string target = dir.SystemPath() + entryPath;
    fs::create_directories(ToNative(target).parent_path());
    fs::copy_file(serverFile, ToNative(target + ".bz2"));
    test::RunOnWorker([&] { worker.ExtractFile(target + ".bz2", target); });
  }

  std::string DigestOf(const std::string& entryPath) const {
    return DigestToHex(DigestFile(dir.SystemPath() + entryPath));
  }

  // On the file system used here a backslash would be an ordinary character in a name, so it has
  // to become a slash first.
  static fs::path ToNative(std::string_view path) { return ReplaceAll(path, "\\", "/"); }
};

TEST_F(PublisherTest, TheLauncherReadsBackEveryFileFromItsAddress) {
  MakeGame();
  const auto run = Publish(
      {"--rev", "7", "--self", "Launcher", "--critical", "*.dll", "--critical", "bin/*.exe"},
      server);
  ASSERT_EQ(run.status, 0) << run.output;

  Client client;
  // The list goes through the same extractor as the files, then has to equal the plain list beside
  // it.
  client.Fetch(server / "files.lst.bz2", "files.lst");
  EXPECT_EQ(ReadFile(client.dir / "files.lst"), ReadFile(server / "files.lst"));
  TListFile list(client.dir.SystemPath() + "files.lst");
  EXPECT_EQ(list.ReadValue("settings", "Rev"), "7");
  EXPECT_THAT(PathsOf(list.ReadSection("self")), ElementsAre("Launcher"));
  EXPECT_THAT(PathsOf(list.ReadSection("files_critical")),
              ElementsAre("bin\\game.exe", "lib\\render.dll"));
  EXPECT_THAT(PathsOf(list.ReadSection("files_normal")),
              ElementsAre("bin\\sub\\tool.exe", "data\\alias.dat", "data\\empty.dat",
                          "data\\maps\\level 1.map", "readme.txt"));

  for (const std::string block : {"self", "files_critical", "files_normal"}) {
    for (const auto& line : list.ReadSection(block)) {
      const auto fields = SplitFields(line, "|");
      const std::string& path = fields.at(2);
      // The self entry's address keeps its path as it is.
      const std::string address = block == "self" ? path : ReplaceAll(path, "\\", "/");
      const fs::path copy = server / (address + ".bz2");
      // The size in the list is that of the compressed copy, while the digest checked below is
      // that of the unpacked content.
      EXPECT_EQ(std::to_string(fs::file_size(copy)), fields.at(0)) << path;
      // The extractor refuses anything but exactly one stream per file.
      ASSERT_NO_THROW(client.Fetch(copy, path)) << path;
      EXPECT_EQ(client.DigestOf(path), fields.at(1)) << path;
    }
  }
  auto fetched = Contents(client.dir.Path());
  // The list is the one extra file. Comparing whole trees also shows that the extractor leaves no
  // .bz2 behind and that no game file was left out of the list.
  fetched.erase("files.lst");
  EXPECT_EQ(fetched, Contents(game));
}

TEST_F(PublisherTest, RepublishingCompressesOnlyWhatChangedAndRemovesWhatIsGone) {
  MakeGame();
  ASSERT_EQ(Publish({"--rev", "1"}, server).status, 0);
  const auto before = CopyStamps(server);

  WriteFile(game / "readme.txt", "read me again");
  fs::remove(game / "bin/sub/tool.exe");
  WriteFile(game / "data/new.dat", "new");
  // The game had eight files. One was changed and one removed, which leaves six unchanged, and the
  // changed and the new one are the two compressed.
  const auto run = Publish({"--rev", "2"}, server);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_THAT(run.output,
              HasSubstr("added 1, changed 1, removed 1, unchanged 6; compressed 2 files"));

  const auto after = CopyStamps(server);
  // Goes by the names from before, so the new file is checked on its own below.
  for (const auto& [name, stamp] : before) {
    if (name == "readme.txt.bz2") {
      EXPECT_NE(after.at(name), stamp) << "written again";
    } else if (name == "bin/sub/tool.exe.bz2") {
      EXPECT_FALSE(after.contains(name));
    } else {
      EXPECT_EQ(after.at(name), stamp) << name << " was written again";
    }
  }
  EXPECT_TRUE(after.contains("data/new.dat.bz2"));
  // tool.exe was the only file in that folder, so removing its copy has to take the folder along.
  EXPECT_FALSE(fs::exists(server / "bin/sub")) << "the emptied folder stays";
  TListFile list((server / "files.lst").string());
  EXPECT_EQ(list.ReadValue("settings", "Rev"), "2");
  EXPECT_THAT(list.ReadSection("files_normal"),
              ::testing::Contains(HasSubstr("readme.txt|" + Md5Of("read me again") + "|")));

  // A copy that went missing from the output is made again, the rest kept.
  fs::remove(server / "lib/render.dll.bz2");
  // All eight sources count as unchanged although one is compressed, because the counts describe
  // the game and a lost copy is reported separately.
  const auto repair = Publish({"--rev", "2"}, server);
  ASSERT_EQ(repair.status, 0) << repair.output;
  EXPECT_THAT(repair.output, HasSubstr("unchanged 8; compressed 1 file "));
  EXPECT_THAT(repair.output, HasSubstr("rebuilt missing copy: lib/render.dll.bz2\n"));
  EXPECT_TRUE(fs::exists(server / "lib/render.dll.bz2"));
}

// The state an earlier publisher wrote has no digest of each copy: every
// copy is made again once (the same bytes), then kept as before.
TEST_F(PublisherTest, AStateWithoutCopyDigestsIsTakenUpWithOneFullPublish) {
  MakeGame();
  ASSERT_EQ(Publish({"--rev", "1"}, server).status, 0);
  // The state file is left out because its form changes, while everything else in the output has
  // to stay the same.
  const auto copiesOf = [this] {
    auto contents = Contents(server);
    contents.erase(".tarn-publish-state");
    return contents;
  };
  const std::map<std::string, std::string> copies = copiesOf();
  std::string older = "tarn-publish-state 2\n";
  const std::string state = ReadFile(server / ".tarn-publish-state");
  // Starts after the header line, which was replaced above. The end of a line comes from its
  // newline, so the last line must have one too.
  for (std::size_t at = state.find('\n') + 1; at < state.size();) {
    const std::size_t end = state.find('\n', at) + 1;
    std::string line = state.substr(at, end - at);
    // Moved on before the line is shortened, since the position refers to the full text.
    at = end;
    if (!line.starts_with("serial|")) {
      // Finds the third bar and erases from it up to the next one: "a|b|c|d|e" becomes "a|b|c|e".
      // The bar goes with the field, so those after it move up by one.
      const std::size_t third = line.find('|', line.find('|', line.find('|') + 1) + 1);
      line.erase(third, line.find('|', third + 1) - third);
    }
    older += line;
  }
  WriteFile(server / ".tarn-publish-state", older);

  const auto full = Publish({"--rev", "1"}, server);
  ASSERT_EQ(full.status, 0) << full.output;
  // The sources are unchanged, yet all eight are compressed, since a copy without a digest cannot
  // be shown to be intact. That is not reported as damage, as the next check shows.
  EXPECT_THAT(full.output, HasSubstr("removed 0, unchanged 8; compressed 8 files"));
  EXPECT_THAT(full.output, ::testing::Not(HasSubstr("rebuilt")));
  EXPECT_EQ(copiesOf(), copies);
  // The publish also writes the state in its newer form, which is why the following one has
  // nothing to compress.
  EXPECT_THAT(ReadFile(server / ".tarn-publish-state"),
              ::testing::StartsWith("tarn-publish-state 3\n"));
  const auto again = Publish({"--rev", "1"}, server);
  EXPECT_THAT(again.output, HasSubstr("compressed 0 files"));
}

// The publisher's output served to the launcher.
struct PublishedGame : test::UpdateRun {
  // Lies beside the served directory in the fixture's scratch space, which is ready by then
  // because the base is constructed first.
  fs::path source = scratch / "source";

  PublishRun PublishSource() {
    return RunPublisher({"--rev", "1", source.string(), served.string()});
  }
};

TEST_F(PublishedGame, ACopyDamagedOnTheServerIsRebuiltByTheNextPublish) {
  WriteFile(source / "data/map.dat", test::CompressibleBytes(300'000));
  WriteFile(source / "data/texture.dat", test::RandomBytes(100'000));
  WriteFile(source / "readme.txt", "read me");
  ASSERT_EQ(PublishSource().status, 0);
  const std::string intact = ReadFile(served / "data/map.dat.bz2");
  // Damaged in place and still of its size, as a failing disk or copy leaves it.
  std::string damaged = intact;
  // Flips four bits of the middle byte. The size still agrees with the list, so only the content
  // gives the damage away.
  damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x55);
  WriteFile(served / "data/map.dat.bz2", damaged);
  fs::remove(served / "readme.txt.bz2");
  // Run before the repair, to show that the launcher turns the damaged copy down and installs
  // nothing under its name.
  RunUpdate();
  ASSERT_THAT(LastLogLine(), ::testing::StartsWith("result: failed"));
  ASSERT_FALSE(fs::exists(game / "data/map.dat"));

  // Taken after the damage and before the repair, so a copy that the next publish keeps must show
  // the same stamp.
  const auto stamps = CopyStamps(served);
  const auto run = PublishSource();
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("rebuilt damaged copy: data/map.dat.bz2\n"));
  EXPECT_THAT(run.output, HasSubstr("rebuilt missing copy: readme.txt.bz2\n"));
  // No source changed, so the two compressed files are just the damaged and the missing one.
  EXPECT_THAT(run.output, HasSubstr("unchanged 3; compressed 2 files"));
  EXPECT_EQ(Md5Of(ReadFile(served / "data/map.dat.bz2")), Md5Of(intact));
  EXPECT_EQ(CopyStamps(served).at("data/texture.dat.bz2"), stamps.at("data/texture.dat.bz2"))
      << "an intact copy is kept";

  RunUpdate();
  // The first run had already installed the texture although it failed, so two of the three files
  // remained.
  EXPECT_EQ(LastLogLine(), "result: updated 2 files");
  EXPECT_EQ(Contents(game), Contents(source));
}

// The compared trees include the list and the publisher's own state, so neither may depend on the
// output's path, the time or the order in which parallel jobs end.
TEST_F(PublisherTest, SameTreeGivesByteIdenticalOutput) {
  MakeGame();
  const std::vector<std::string> options = {"--rev",    "3",          "--self",
                                            "Launcher", "--critical", "*.dll"};
  auto one = options, two = options;
  one.insert(one.end(), {"--jobs", "1"});
  two.insert(two.end(), {"--jobs", "4"});
  // Two separate outputs, so that both are first publishes and neither can reuse copies of the
  // other.
  ASSERT_EQ(Publish(one, root / "one").status, 0);
  ASSERT_EQ(Publish(two, root / "two").status, 0);
  EXPECT_EQ(Contents(root / "one"), Contents(root / "two"));
}

struct RefusalCase {
  const char* label;
  // Adds the offending item to an otherwise good tree. The second path leads to a file beside the
  // game, for the link that leaves it.
  std::function<void(const fs::path& game, const fs::path& outside)> make;
  std::vector<std::string> options;
  const char* named;  // how the message names the culprit
};

const RefusalCase kRefusals[] = {
    {"bar", [](auto& g, auto&) { WriteFile(g / "data/a|b.dat", "x"); }, {}, "\"data/a|b.dat\""},
    {"control",
     [](auto& g, auto&) { WriteFile(g / "data/a\tb.dat", "x"); },
     {},
     "\"data/a\\x09b.dat\""},
    {"colon", [](auto& g, auto&) { WriteFile(g / "c:x.dat", "x"); }, {}, "\"c:x.dat\""},
    {"backslash", [](auto& g, auto&) { WriteFile(g / "a\\b.dat", "x"); }, {}, "\"a\\b.dat\""},
    {"device", [](auto& g, auto&) { WriteFile(g / "data/Aux.dat", "x"); }, {}, "\"data/Aux.dat\""},
    {"leading space", [](auto& g, auto&) { WriteFile(g / " a.dat", "x"); }, {}, "\" a.dat\""},
    {"the list's name",
     [](auto& g, auto&) { WriteFile(g / "files.lst", "x"); },
     {},
     "\"files.lst\""},
    {"the signature's name",
     [](auto& g, auto&) { WriteFile(g / "files.lst.sig", "x"); },
     {},
     "\"files.lst.sig\""},
    {"the publisher's name",
     [](auto& g, auto&) { WriteFile(g / ".tarn-publish-state", "x"); },
     {},
     "\".tarn-publish-state\""},
    {"copy in a folder's way",
     [](auto& g, auto&) {
       WriteFile(g / "x", "x");
       WriteFile(g / "x.bz2/y", "y");
     },
     {},
     "\"x\""},
    {"link outside",
     [](auto& g, auto& o) { fs::create_symlink(o, g / "data/out.dat"); },
     {},
     "\"data/out.dat\""},
    {"link to nothing",
     [](auto& g, auto&) { fs::create_symlink("gone", g / "data/gone.dat"); },
     {},
     "\"data/gone.dat\""},
    {"link loop",
     [](auto& g, auto&) { fs::create_symlink("..", g / "data/up"); },
     {},
     "\"data/up\""},
    {"pipe", [](auto& g, auto&) { ::mkfifo((g / "pipe").c_str(), 0600); }, {}, "\"pipe\""},
    {"unsafe self",
     [](auto& g, auto&) { WriteFile(g / "run&go", "x"); },
     {"--self", "run&go"},
     "--self \"run&go\""},
    {"missing self", [](auto&, auto&) {}, {"--self", "Launcher"}, "--self \"Launcher\""},
};

TEST_F(PublisherTest, RefusesWhatTheLauncherCannotTakeAndWritesNothing) {
  for (const auto& refusal : kRefusals) {
    SCOPED_TRACE(refusal.label);
    TempDir dir;
    // Publish reads the game path from the fixture, so the members are pointed at this case's own
    // directory.
    game = dir / "game";
    server = dir / "server";
    WriteFile(game / "data/ok.dat", "fine");
    // The target of the outside link does exist, so that case is refused for where it leads and
    // not for leading nowhere.
    WriteFile(dir / "outside.dat", "secret");
    refusal.make(game, dir / "outside.dat");
    const auto run = Publish(refusal.options, server);
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.output, HasSubstr("refused " + std::string(refusal.named) + ": "));
    EXPECT_THAT(run.output, HasSubstr("nothing was published"));
    // The output directory was not even created, so the whole game is checked before anything is
    // written. This holds as a test because each case has a directory of its own.
    EXPECT_FALSE(fs::exists(server));
  }
}

TEST_F(PublisherTest, RefusesAnOutputDirectoryThatOverlapsTheGame) {
  MakeGame();
  // The game itself, a folder within it and the folder that holds it: the overlap is refused in
  // both directions with the same message.
  for (const fs::path& output : {game, game / "out", root.Path()}) {
    const auto run = Publish({}, output);
    EXPECT_EQ(run.status, 1) << output;
    EXPECT_THAT(run.output, HasSubstr("must not lie inside")) << output;
  }
  EXPECT_FALSE(fs::exists(game / "out"));
  EXPECT_FALSE(fs::exists(root / "files.lst"));
}

TEST_F(PublisherTest, AFailedPublishLeavesTheLastListInPlace) {
  MakeGame();
  ASSERT_EQ(Publish({"--rev", "1"}, server).status, 0);
  const std::string list = ReadFile(server / "files.lst.bz2");

  WriteFile(game / "data/new.dat", "new");
  // A folder stands where the new copy belongs. The one inside it keeps it from being empty, so it
  // cannot simply be replaced by a file.
  fs::create_directories(server / "data/new.dat.bz2/blocked");
  const auto run = Publish({"--rev", "2"}, server);
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.output, HasSubstr("data/new.dat.bz2"));
  // Launchers fetch this list, so they go on seeing the complete earlier publish, and no
  // half-finished files stay in the staging folder.
  EXPECT_EQ(ReadFile(server / "files.lst.bz2"), list);
  EXPECT_FALSE(fs::exists(server / ".tarn-publish-staging"));

  fs::remove_all(server / "data/new.dat.bz2");
  const auto retry = Publish({"--rev", "2"}, server);
  ASSERT_EQ(retry.status, 0) << retry.output;
  // The new file still counts as added, so the failed publish did not record it in the state, and
  // the retry needs nothing but the obstacle out of its way.
  EXPECT_THAT(retry.output, HasSubstr("added 1, changed 0, removed 0, unchanged 8"));
}

}  // namespace
}  // namespace tarn
