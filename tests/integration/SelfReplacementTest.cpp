#include <gtest/gtest.h>
#include <signal.h>

#include <sstream>

#include "platform/os/UpdateScript.h"
#include "support/RunProgram.h"
#include "tests/common/ChildProcess.h"
#include "tests/common/TempDir.h"
#include "tests/common/WaitUntil.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::ChildProcess;
using test::ReadFile;
using test::ScopedCurrentDir;
using test::TempDir;
using test::WaitUntil;

struct TAppState {
  std::string flavour;
  pid_t pid = 0;
};

// A missing or half-written file leaves the pid at 0, which no waiting condition accepts, so the
// callers simply poll again.
TAppState ReadState(const TempDir& dir) {
  TAppState state;
  std::error_code ec;
  if (!fs::exists(dir / "app.state", ec)) return state;
  std::istringstream(ReadFile(dir / "app.state")) >> state.flavour >> state.pid;
  return state;
}

// A process that is not our child: ended by id when the test is over.
struct TKillOnExit {
  pid_t pid = 0;
  ~TKillOnExit() {
    // The guard matters: kill with pid 0 would signal the test's own process group.
    if (pid > 0) ::kill(pid, SIGKILL);
  }
};

TEST(SelfReplacement, TheScriptEndsTheProgramSwapsInTheNewBuildAndStartsIt) {
  const fs::path bin = TARN_BIN_DIR;
  TempDir dir;
  fs::copy_file(bin / "tarn_fake_app_old", dir / "app");
  fs::copy_file(bin / "tarn_fake_app_new", dir / "app.New");
  test::WriteFile(dir / "files.lst", "[self]\r\napp|0|0\r\n");
  ChildProcess old({(dir / "app").string()}, dir.Path());
  ASSERT_TRUE(WaitUntil([&] { return ReadState(dir).pid == old.Pid(); }));
  ASSERT_EQ(ReadState(dir).flavour, "old");

  ScopedCurrentDir here(dir.Path());
  WriteUpdateScript("app");
  RunProgram(dir.SystemPath() + "Update.bat");

  EXPECT_EQ(old.WaitFor(std::chrono::seconds(20)), 128 + SIGKILL);
  TKillOnExit fresh;
  ASSERT_TRUE(WaitUntil([&] {
    // Stored in the guard object, so the new program is ended even if a later check fails.
    fresh.pid = ReadState(dir).flavour == "new" ? ReadState(dir).pid : 0;
    return fresh.pid > 0 && !fs::exists(dir / "Update.bat");
  }));
  const fs::path process = "/proc/" + std::to_string(fresh.pid);
  EXPECT_EQ(fs::read_symlink(process / "exe"), fs::canonical(dir / "app"));
  EXPECT_EQ(fs::read_symlink(process / "cwd"), fs::canonical(dir.Path()));
  EXPECT_EQ(ReadFile(dir / "app"), ReadFile(bin / "tarn_fake_app_new"));
  // The script, app.New and files.lst must all be gone.
  EXPECT_EQ(test::ListTree(dir.Path()), "app\napp.state\n");
}

}  // namespace
}  // namespace tarn
