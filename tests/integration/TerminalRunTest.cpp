#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <regex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/ProcessKill.h"
#include "tests/common/BZip2Data.h"
#include "tests/common/ChildProcess.h"
#include "tests/common/HttpTestServer.h"
#include "tests/common/PatchSet.h"
#include "tests/common/TempDir.h"
#include "tests/common/WaitUntil.h"
#include "tests/integration/Headless.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;
using ::testing::ElementsAreArray;

const std::string kLauncher = std::string(TARN_BIN_DIR) + "/tarn-updater";
constexpr std::string_view kFailedPrefix = "result: failed: ";

// A game folder, a patch server and the launcher run in the folder without a
// window, on a machine without a display.
struct Scene {
  test::TempDir root;
  fs::path game = root / "game", served = root / "server", home = root / "home",
           state = root / "state";
  test::HttpTestServer server;
  test::PatchSet patch{served};

  Scene() {
    fs::create_directories(game);
    fs::create_directories(home);
    server.ServeDirectory(served);
  }
  void WriteOptions(const fs::path& folder) const {
    WriteFile(folder / "options.ini", "[main]\nPatchUrl=" + server.Url("/") + "\n");
  }
  test::Finished Launch(const std::vector<std::string>& arguments,
                        const std::vector<std::string>& extraEnvironment = {}) const {
    std::vector<std::string> argv{kLauncher};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    auto environment = test::HeadlessEnvironment(home, state);
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    return test::RunToEnd(argv, game, environment, root.Path());
  }
  // The log's last line without its time.
  std::string LastLogLine() const {
    const auto lines = test::Lines(ReadFile(state / "TarnUpdater/launcher.log"));
    return lines.empty() ? "" : lines.back().substr(lines.back().find("  ") + 2);
  }
};

struct TerminalRun : ::testing::Test, Scene {};

struct Case {
  const char* name;
  std::vector<std::string> arguments;
  std::function<void(Scene&)> prepare;
  int status;
  std::string result;                 // standard output's only line ("" none; "failed": the log's)
  std::vector<std::string> errLines;  // standard error, line by line
};

// The window's run, its log and its outcome, told by exit status, the
// result line and plain lines (standard error is no terminal here). A check
// of 300 files that match adds no line per file.
TEST_F(TerminalRun, EndsAsTheRunEndsAndSaysSoInPlainLines) {
  const auto oldGame = [](Scene& t) {
    t.patch.Add("files_critical", "data\\a.dat", "alpha v2");
    t.patch.Add("files_normal", "maps\\b.map", "beta v2");
    t.patch.Publish();
    WriteFile(t.game / "data/a.dat", "alpha v1");
    t.WriteOptions(t.game);
  };
  const auto sameGame = [](Scene& t) {
    for (int i = 0; i < 300; ++i) {
      const std::string name = "file" + std::to_string(i);
      t.patch.Add("files_critical", name, "content " + name);
      WriteFile(t.game / name, "content " + name);
    }
    t.patch.Publish();
    t.WriteOptions(t.game);
  };
  const auto missingCopy = [&oldGame](Scene& t) {
    oldGame(t);
    fs::remove(t.served / "data/a.dat.bz2");
  };
  const Case cases[] = {
      {"updated",
       {"--no-window"},
       oldGame,
       0,
       "result: updated 1 files",
       {"Looking for Updates..", "Checking files..", "Checking.. data\\a.dat",
        "Downloading.. data\\a.dat", "Extracting.. data\\a.dat", "Files have been updated !"}},
      {"forced",
       {"--no-window", "--check"},
       oldGame,
       0,
       "result: updated 2 files",
       {"Looking for Updates..", "Checking files..", "Checking.. data\\a.dat", "Checking files..",
        "Checking.. maps\\b.map", "Downloading.. data\\a.dat", "Extracting.. data\\a.dat",
        "Downloading.. maps\\b.map", "Extracting.. maps\\b.map", "Files have been updated !"}},
      {"up to date",
       {"--no-window"},
       sameGame,
       0,
       "result: up to date",
       {"Looking for Updates..", "Checking files..", "Checking.. file0"}},
      {"failed",
       {"--no-window"},
       missingCopy,
       1,
       "failed",
       {"Looking for Updates..", "Checking files..", "Checking.. data\\a.dat",
        "Downloading.. data\\a.dat"}},
      {"no options.ini", {"--no-window"}, [](Scene&) {}, 2, "", {"ERROR: options.ini Not Found !"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene t;
    c.prepare(t);
    const auto finished = t.Launch(c.arguments);
    EXPECT_EQ(finished.status, c.status);
    auto errLines = test::Lines(finished.err);
    if (c.result == "failed") {
      // The reason is the run's own, word for word as the log has it.
      const std::string result = t.LastLogLine();
      ASSERT_TRUE(result.starts_with(kFailedPrefix)) << result;
      EXPECT_EQ(finished.out, result + "\n");
      ASSERT_FALSE(errLines.empty());
      EXPECT_EQ(errLines.back(), "Update Failed: " + result.substr(kFailedPrefix.size()));
      // What the failed file shows after its download is the run's business.
      errLines.resize(std::min(errLines.size(), c.errLines.size()));
    } else {
      EXPECT_EQ(finished.out, c.result.empty() ? "" : c.result + "\n");
      if (!c.result.empty()) {
        EXPECT_EQ(t.LastLogLine(), c.result);
      }
    }
    EXPECT_THAT(errLines, ElementsAreArray(c.errLines));
  }
}

TEST_F(TerminalRun, WithoutOptionsIniNothingIsWritten) {
  const auto finished = Launch({"--no-window"});
  EXPECT_EQ(finished.status, 2);
  EXPECT_EQ(test::ListTree(game), "");
  EXPECT_EQ(test::ListTree(home), "");
  EXPECT_FALSE(fs::exists(state));
}

TEST_F(TerminalRun, AWrongCommandLineIsAUsageError) {
  WriteOptions(game);
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {"--no-window", "--verbose"}, {"--check"}, {"--no-window", "--self-test"}}) {
    const auto finished = Launch(arguments);
    EXPECT_EQ(finished.status, 2) << arguments.back();
    EXPECT_TRUE(finished.err.starts_with("tarn-updater: ")) << finished.err;
    EXPECT_EQ(finished.out, "");
  }
  EXPECT_EQ(server.RequestCount("/files.lst.bz2"), 0);
}

// The files arrive as the window would fetch them, and no part of the
// display's stack is ever loaded: Qt's platform plugins stay on disk.
TEST_F(TerminalRun, UpdatesTheGameWithoutLoadingAnyDisplayPlugin) {
  const std::string big = test::RandomBytes(3 << 20, 7);
  patch.Add("files_critical", "data\\big.pak", big);
  patch.Add("files_critical", "data\\small.txt", "small");
  patch.Publish();
  WriteOptions(game);
  const auto finished =
      Launch({"--no-window"}, {"LD_DEBUG=files", "LD_DEBUG_OUTPUT=" + (root / "loaded").string()});
  EXPECT_EQ(finished.status, 0) << finished.err;
  EXPECT_EQ(ReadFile(game / "data/big.pak"), big);
  EXPECT_EQ(ReadFile(game / "data/small.txt"), "small");
  EXPECT_EQ(test::ListTree(game), "data/big.pak\ndata/small.txt\noptions.ini\n");

  std::string loaded;
  for (const auto& entry : fs::directory_iterator(root.Path())) {
    if (entry.path().filename().string().starts_with("loaded.")) loaded += ReadFile(entry.path());
  }
  ASSERT_THAT(loaded, ::testing::HasSubstr("libQt6Core"));
  for (const char* part : {"plugins/", "XcbQpa", "qxcb"}) {
    EXPECT_THAT(loaded, ::testing::Not(::testing::HasSubstr(part)));
  }
}

// A pseudo-terminal of a given width: the program writes to its terminal
// side, the test reads everything from the other until the last writer is
// gone.
class Pty {
 public:
  explicit Pty(unsigned short columns) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
      throw std::runtime_error("no pseudo-terminal");
    terminal_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    if (terminal_ < 0 || ::ioctl(terminal_, TIOCSWINSZ, &size) != 0)
      throw std::runtime_error("no pseudo-terminal");
    reader_ = std::async(std::launch::async, [this] {
      std::string text;
      char buffer[4096];
      for (ssize_t n; (n = ::read(master_, buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;  // EIO: every writer closed its side
        text.append(buffer, static_cast<std::size_t>(n));
      }
      return text;
    });
  }
  ~Pty() {
    CloseTerminal();
    ::close(master_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  int Terminal() const { return terminal_; }
  // Once the program has its copy: what it wrote, when it ended.
  std::string ReadAll() {
    CloseTerminal();
    return reader_.get();
  }

 private:
  void CloseTerminal() {
    if (terminal_ >= 0) ::close(std::exchange(terminal_, -1));
  }
  int master_ = -1;
  int terminal_ = -1;
  std::future<std::string> reader_;
};

// Each picture of the bar as drawn: the text between carriage returns, without
// the erasing sequence.
std::vector<std::string> DrawnLines(std::string text) {
  for (std::size_t at; (at = text.find("\x1b[K")) != std::string::npos;) text.erase(at, 3);
  std::vector<std::string> lines;
  std::string line;
  for (const char c : text) {
    if (c == '\r' || c == '\n') {
      if (!line.empty()) lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// On a terminal one line is drawn over and over, never wider than the
// terminal: the bar, the bytes, the speed and time left while bytes arrive,
// and the file with the middle of its path left out, not its start or name.
TEST_F(TerminalRun, OnATerminalDrawsOneBarWithBytesSpeedAndTimeLeft) {
  std::string deep = "data\\";
  for (int i = 0; i < 12; ++i) deep += "deep" + std::to_string(i) + "\\";
  deep += "final.dat";
  const std::string content = test::RandomBytes(512 << 10, 3);
  patch.Add("files_critical", deep, content);
  patch.Publish();
  std::string target = "/" + deep + ".bz2";
  std::replace(target.begin(), target.end(), '\\', '/');
  // Trickled, so that the download lasts long enough to be measured.
  test::Reply reply =
      test::Reply::Faulty(test::Fault::kTrickle, ReadFile(served / target.substr(1)), 0);
  reply.trickleEvery = std::chrono::milliseconds(10);
  reply.trickleBytes = 8192;
  server.Set(target, std::move(reply));
  WriteOptions(game);

  constexpr unsigned short kColumns = 140;
  Pty pty(kColumns);
  const test::OutputFile out(root / "out");
  auto environment = test::HeadlessEnvironment(home, state);
  environment.emplace_back("TERM=xterm");
  test::ChildProcess launcher({kLauncher, "--no-window"}, game, environment,
                              {out.Descriptor(), pty.Terminal()});
  const std::string drawn = pty.ReadAll();
  EXPECT_EQ(launcher.WaitFor(std::chrono::minutes(2)), 0);
  EXPECT_EQ(out.Text(), "result: updated 1 files\n");
  EXPECT_EQ(ReadFile(game / "data/deep0/deep1/deep2/deep3/deep4/deep5/deep6/deep7/deep8/deep9/"
                            "deep10/deep11/final.dat"),
            content);

  const auto lines = DrawnLines(drawn);
  for (const auto& line : lines) EXPECT_LT(line.size(), kColumns) << line;
  const std::regex measured(
      R"(\[[#-]{20}\]  \d+%  [\d.]+ [kM]?B / [\d.]+ [kM]?B  [\d.]+ [kM]?B/s, \d+ (s|min) left  )"
      R"(Downloading\.\. data\\deep0\\.*\.\.\..*\\final\.dat)");
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
    return std::regex_match(l, measured);
  })) << drawn;
  // The bar is gone before the lines that stay.
  EXPECT_TRUE(drawn.ends_with("\r\x1b[KFiles have been updated !\r\n")) << drawn;
}

// The script that replaces the launcher ends it, as it ends the window, and
// starts the new build without arguments: the new build carries on as the
// same terminal run, on the same output, and ends by itself.
TEST_F(TerminalRun, ASelfUpdateCarriesOnAsTheSameTerminalRun) {
  // A name of its own, so that ending "every process of that name" touches
  // no other test's launcher.
  const std::string name = "launcher-" + std::to_string(::getpid());
  const fs::path executable = game / name;
  const std::string oldBuild = ReadFile(kLauncher);
  const std::string newBuild = oldBuild + "\nanother build\n";
  WriteFile(executable, oldBuild);
  fs::permissions(executable, fs::perms::owner_all);
  patch.Add("self", name, newBuild);
  patch.Add("files_critical", "data.txt", "game data");
  patch.Publish();
  WriteOptions(game);

  const test::OutputFile out(root / "out"), err(root / "err");
  struct EndAll {
    fs::path executable;
    ~EndAll() { KillProcessesRunning(executable); }
  } endAll{executable};
  test::ChildProcess first({executable.string(), "--no-window"}, game,
                           test::HeadlessEnvironment(home, state),
                           {out.Descriptor(), err.Descriptor()});
  EXPECT_EQ(first.WaitFor(std::chrono::minutes(1)), 128 + SIGKILL);
  ASSERT_TRUE(test::WaitUntil([&] { return out.Text().find("result: ") != std::string::npos; },
                              std::chrono::minutes(1)))
      << err.Text();
  // The first run may have installed the file before the script ended it:
  // the new build's run then finds it in place. Either way it alone speaks.
  EXPECT_THAT(out.Text(), ::testing::AnyOf("result: updated 1 files\n", "result: up to date\n"))
      << err.Text();
  EXPECT_EQ(ReadFile(executable), newBuild);
  EXPECT_EQ(ReadFile(game / "data.txt"), "game data");
  EXPECT_EQ(test::ListTree(game), "data.txt\n" + name + "\noptions.ini\n");
  EXPECT_EQ(KillProcessesRunning(executable), 0) << "the new build did not end by itself";
}

}  // namespace
}  // namespace tarn
