#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/BZip2Data.h"
#include "tests/common/ChildProcess.h"
#include "tests/common/HttpTestServer.h"
#include "tests/common/NginxServer.h"
#include "tests/common/PatchSet.h"
#include "tests/common/TempDir.h"
#include "tests/common/WaitUntil.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::ReadFile;
using test::WriteFile;

constexpr const char* kLauncher = "launcher";
constexpr unsigned kSeed = 20261216;
constexpr int kKills = 24;

// Launchers running from the game folder, and separately the script
// interpreter (the same executable under another name), which is left to
// finish: only the launcher is killed.
struct GameProcesses {
  std::vector<pid_t> launchers;
  std::vector<pid_t> interpreters;
};

GameProcesses FindGameProcesses(const fs::path& executable) {
  GameProcesses found;
  const std::string target = fs::canonical(executable.parent_path()) / executable.filename();
  std::error_code ec;
  for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code linkError;
    std::string exe = fs::read_symlink(it->path() / "exe", linkError);
    if (linkError) continue;
    if (exe.ends_with(" (deleted)")) exe.resize(exe.size() - 10);
    if (exe != target) continue;
    std::ifstream cmdline(it->path() / "cmdline");
    std::string argv0;
    std::getline(cmdline, argv0, '\0');
    (argv0 == "tarn-cmd" ? found.interpreters : found.launchers).push_back(std::stoi(name));
  }
  return found;
}

// A game of mixed files in an old and a new version, the new one published
// to nginx with a new build of the launcher as its self entry.
struct KillTest : ::testing::Test {
  test::TempDir root;
  fs::path game = root / "game", served = root / "server", state = root / "state";
  std::map<std::string, std::string> oldFiles, newFiles;  // "/" paths
  std::string oldBuild, newBuild;

  void MakeGame() {
    std::mt19937 engine(kSeed);
    // The engine's values have 32 bits, in a wider result type.
    auto random = [&engine] { return static_cast<std::uint32_t>(engine()); };
    for (int i = 0; i < 4; ++i) {
      const std::string path = "data/big" + std::to_string(i) + ".pak";
      oldFiles[path] = test::CompressibleBytes(6 << 20, random());
      newFiles[path] = test::CompressibleBytes(6 << 20, random());
    }
    newFiles["data/noise.bin"] = test::RandomBytes(2 << 20, random());
    for (int i = 0; i < 30; ++i) {
      const std::string path = "maps/m" + std::to_string(i) + ".map";
      newFiles[path] = test::CompressibleBytes(1000 + 997 * static_cast<std::size_t>(i), random());
      if (i % 3 != 0) oldFiles[path] = "old map " + std::to_string(i);
    }
    oldBuild = ReadFile(fs::path(TARN_BIN_DIR) / "tarn-updater");
    // The same program with a tail: a different build that still runs.
    newBuild = oldBuild + "\nanother build\n";

    test::PatchSet patch(served);
    patch.SetRev("1");
    patch.Add("self", kLauncher, newBuild);
    for (const auto& [path, content] : newFiles) {
      std::string listed = path;
      std::replace(listed.begin(), listed.end(), '/', '\\');
      patch.Add(path.starts_with("data/") ? "files_critical" : "files_normal", listed, content);
    }
    patch.Publish();
    ResetToOld();
    WriteFile(game / "options.ini", "[main]\nPatchUrl=" + Nginx().Url("/") + "\n");
  }

  void ResetToOld() {
    for (const auto& [path, content] : oldFiles) WriteFile(game / path, content);
    WriteFile(game / kLauncher, oldBuild);
    fs::permissions(game / kLauncher, fs::perms::owner_all);
  }

  test::NginxServer& Nginx() {
    if (!nginx_) nginx_ = std::make_unique<test::NginxServer>(served);
    return *nginx_;
  }

  std::unique_ptr<test::ChildProcess> StartLauncher() {
    return std::make_unique<test::ChildProcess>(
        std::vector<std::string>{(game / kLauncher).string()}, game,
        std::vector<std::string>{"QT_QPA_PLATFORM=offscreen", "HOME=" + (root / "home").string(),
                                 "XDG_CONFIG_HOME=" + (root / "config").string(),
                                 "XDG_STATE_HOME=" + state.string()});
  }

  void KillLaunchers() {
    for (const pid_t pid : FindGameProcesses(game / kLauncher).launchers) ::kill(pid, SIGKILL);
  }
  bool ScriptsDone() { return FindGameProcesses(game / kLauncher).interpreters.empty(); }

  // Every listed file is its old or its new version, or absent where the
  // game had none: never a partial file.
  void ExpectNoPartialFile(int kill) {
    for (const auto& [path, content] : newFiles) {
      const fs::path local = game / path;
      const auto old = oldFiles.find(path);
      if (!fs::exists(local)) {
        EXPECT_EQ(old, oldFiles.end()) << path << " vanished after kill " << kill;
        continue;
      }
      const std::string now = ReadFile(local);
      EXPECT_TRUE(now == content || (old != oldFiles.end() && now == old->second))
          << path << " is partial after kill " << kill;
    }
    const std::string launcher = ReadFile(game / kLauncher);
    EXPECT_TRUE(launcher == oldBuild || launcher == newBuild) << "launcher after kill " << kill;
  }

  int LogLines(std::string_view event) {
    std::ifstream log(state / "TarnUpdater/launcher.log");
    int count = 0;
    for (std::string line; std::getline(log, line);) count += line.find(event) != std::string::npos;
    return count;
  }
  int ResultLines() { return LogLines("  result: "); }

 private:
  std::unique_ptr<test::NginxServer> nginx_;
};

TEST_F(KillTest, KilledRunsNeverLeaveAPartialFileAndAFinalRunCompletes) {
  MakeGame();
  std::mt19937 random(kSeed);
  std::uniform_int_distribution<int> delayMs(0, 800);
  // Each kill waits for a phase to begin, then a seeded moment more, so that
  // every phase is hit however fast or busy the machine is.
  const char* const phases[] = {"  run started: ", "  launcher update: fetching", "  queued ",
                                "  installed "};
  for (int kill = 1; kill <= kKills; ++kill) {
    if (kill % 6 == 1) ResetToOld();  // the check, download and self-update phases come again
    const char* phase = phases[static_cast<std::size_t>(kill) % std::size(phases)];
    const int before = LogLines(phase);
    const int results = ResultLines();
    auto launcher = StartLauncher();
    // Once the game is up to date a phase may not come again: the run ends
    // without it, and is killed as it idles.
    test::WaitUntil([&] { return LogLines(phase) > before || ResultLines() > results; }, 20s);
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
    KillLaunchers();
    launcher->WaitFor(5s);
    ASSERT_TRUE(test::WaitUntil([&] { return ScriptsDone(); }, 15s));
    KillLaunchers();  // one the script may have started
    ExpectNoPartialFile(kill);
    if (HasFailure()) return;
  }

  // The kills fell in every phase: checking, downloading and unpacking, and
  // the launcher's own update.
  const std::string log = ReadFile(state / "TarnUpdater/launcher.log");
  for (const char* phase : {"queued ", "installed ", "launcher update: Update.bat started"}) {
    EXPECT_NE(log.find(phase), std::string::npos) << phase;
  }

  // Runs until one ends with everything in place (a self-update takes two).
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int before = ResultLines();
    auto launcher = StartLauncher();
    test::WaitUntil([&] { return ResultLines() > before && ScriptsDone(); }, 60s);
    std::this_thread::sleep_for(500ms);
    KillLaunchers();
    launcher->WaitFor(5s);
    test::WaitUntil([&] { return ScriptsDone(); }, 15s);
    KillLaunchers();
    if (ReadFile(game / kLauncher) == newBuild &&
        ReadFile(game / "data/noise.bin") == newFiles["data/noise.bin"])
      break;
  }
  std::string expected = "launcher\noptions.ini\n";
  for (const auto& [path, content] : newFiles) {
    EXPECT_EQ(ReadFile(game / path), content) << path;
    expected += path + "\n";
  }
  std::vector<std::string> sorted;
  // ListTree sorts; build the expectation the same way.
  std::istringstream lines(expected);
  for (std::string line; std::getline(lines, line);) sorted.push_back(line);
  std::sort(sorted.begin(), sorted.end());
  std::string want;
  for (const auto& line : sorted) want += line + "\n";
  EXPECT_EQ(test::ListTree(game), want) << "nothing of ours is left behind";
  EXPECT_EQ(ReadFile(game / kLauncher), newBuild);
}

// Every regular file below root, hidden ones included.
std::set<std::string> FilesIn(const fs::path& root) {
  std::set<std::string> files;
  std::istringstream lines(test::ListTree(root));
  for (std::string line; std::getline(lines, line);) files.insert(line);
  return files;
}

// A run killed while one file trickles in, with the files after it fetched,
// unpacked and waiting for their turn as hidden temporaries. The next run,
// against a list that no longer names the trickling file, removes exactly
// what the first one made, and the player's own files stay whatever they
// are called.
TEST_F(KillTest, NextRunRemovesExactlyWhatAKilledRunMade) {
  test::HttpTestServer server;
  server.ServeDirectory(served);
  const auto publish = [&](bool withSlowFile) {
    test::PatchSet patch(served);
    patch.SetRev("1");
    if (withSlowFile) patch.Add("files_critical", "slow.dat", test::RandomBytes(100000));
    for (int i = 0; i < 6; ++i) {
      patch.Add("files_critical", "data\\f" + std::to_string(i) + ".dat",
                test::CompressibleBytes(5000 + 1000 * static_cast<std::size_t>(i),
                                        static_cast<std::uint32_t>(i)));
    }
    patch.Add("files_critical", "tarn.exe", "the game");
    patch.Publish();
  };
  publish(true);
  test::Reply trickle =
      test::Reply::Faulty(test::Fault::kTrickle, ReadFile(served / "slow.dat.bz2"), 1000);
  trickle.trickleEvery = 50ms;
  trickle.trickleBytes = 16;
  server.Set("/slow.dat.bz2", std::move(trickle));
  WriteFile(game / "options.ini", "[main]\nPatchUrl=" + server.Url("/") + "\n");
  WriteFile(game / kLauncher, ReadFile(fs::path(TARN_BIN_DIR) / "tarn-updater"));
  fs::permissions(game / kLauncher, fs::perms::owner_all);
  for (const char* own :
       {".tarn.exe.backup", "data/.f0.dat.MYMAP1", "data/f9.dat.bz2", "notes.txt"}) {
    WriteFile(game / own, "the player's own");
  }
  const std::set<std::string> before = FilesIn(game);

  auto launcher = StartLauncher();
  const auto waitingTemporaries = [&] {
    int count = 0;
    for (const auto& file : FilesIn(game)) {
      count += file.starts_with("data/.f") && !before.contains(file);
    }
    return count;
  };
  ASSERT_TRUE(test::WaitUntil(
      [&] { return fs::exists(game / "slow.dat.bz2") && waitingTemporaries() == 6; }, 30s))
      << test::ListTree(game);
  KillLaunchers();
  launcher->WaitFor(5s);
  std::set<std::string> made;
  for (const auto& file : FilesIn(game)) {
    if (!before.contains(file)) made.insert(file);
  }

  publish(false);
  const int results = ResultLines();
  launcher = StartLauncher();
  ASSERT_TRUE(test::WaitUntil([&] { return ResultLines() > results; }, 60s));
  KillLaunchers();
  launcher->WaitFor(5s);

  std::string expected;
  for (const auto& file : before) expected += file + "\n";
  for (int i = 0; i < 6; ++i) expected += "data/f" + std::to_string(i) + ".dat\n";
  expected += "tarn.exe\n";
  std::set<std::string> sorted;
  std::istringstream lines(expected);
  for (std::string line; std::getline(lines, line);) sorted.insert(line);
  EXPECT_EQ(FilesIn(game), sorted);
  const std::string log = ReadFile(state / "TarnUpdater/launcher.log");
  // The list a killed run leaves the next one replaces itself.
  made.erase("files.lst");
  EXPECT_GE(made.size(), 7U);
  for (const auto& file : made) {
    EXPECT_NE(log.find("removed left-over " + (fs::canonical(game) / file).string()),
              std::string::npos)
        << file;
  }
}

}  // namespace
}  // namespace tarn
