/*
 * Checks the interpreter for the small set of script lines a self-update uses, first line by line,
 * then as whole scripts, then as a separate process. Most tests work in a temporary folder that is
 * also the working directory, because relative names in a script are resolved there. Each line
 * yields Done, Failed for an accepted form that could not be carried out, or Refused for any other
 * text, and the folder listing afterwards shows what really happened. The taskkill tests run real
 * processes, including a copy of this test program acting as the interpreter.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/os/CommandInterpreter.h"
#include "platform/os/ProgramStart.h"
#include "tests/common/ChildProcess.h"
#include "tests/common/TempDir.h"
#include "tests/common/WaitUntil.h"

extern char** environ;

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::ChildProcess;
using test::ListTree;
using test::ReadFile;
using test::ScopedCurrentDir;
using test::TempDir;
using test::WaitUntil;
using test::WriteFile;
using enum TLineOutcome;

void WriteExecutable(const fs::path& path, std::string_view content) {
  WriteFile(path, content);
  fs::permissions(path, fs::perms::owner_exec, fs::perm_options::add);
}

// The order of the members matters: here_ needs the path of dir_, and it is destroyed before the
// folder is.
class CommandInterpreterTest : public ::testing::Test {
 protected:
  TempDir dir_;
  ScopedCurrentDir here_{dir_.Path()};
};

TEST_F(CommandInterpreterTest, DelRemovesTheQuotedFileGivenInSystemForm) {
  WriteFile(dir_ / "sub/files.lst", "list");
  WriteFile(dir_ / "Update.bat", "script");
  WriteFile(dir_ / "keep", "");
  EXPECT_EQ(RunScriptLine("del \"" + dir_.SystemPath() + "sub\\files.lst\""), Done);
  EXPECT_EQ(RunScriptLine("DEL \"Update.bat\""), Done);
  EXPECT_EQ(RunScriptLine("del \"missing\""), Failed);
  // sub is an empty folder by now. The listing below names files only, so it is the Failed outcome
  // that shows del leaves folders alone.
  EXPECT_EQ(RunScriptLine("del \"sub\""), Failed);
  EXPECT_EQ(ListTree(dir_.Path()), "keep\n");
}

TEST_F(CommandInterpreterTest, RenameWorksInTheWorkingDirectoryAndNeverReplaces) {
  WriteFile(dir_ / "app.New", "new");
  WriteFile(dir_ / "other", "other");
  WriteFile(dir_ / "taken", "taken");
  EXPECT_EQ(RunScriptLine("rename app.New app"), Done);
  // The target exists, so both files must keep their names; the content of taken is read back
  // below.
  EXPECT_EQ(RunScriptLine("rename other taken"), Failed);
  EXPECT_EQ(RunScriptLine("rename missing x"), Failed);
  EXPECT_EQ(ListTree(dir_.Path()), "app\nother\ntaken\n");
  EXPECT_EQ(ReadFile(dir_ / "app"), "new");
  EXPECT_EQ(ReadFile(dir_ / "taken"), "taken");
}

TEST_F(CommandInterpreterTest, RenameSplitsNamesWithSpacesWhereTheSourceExists) {
  WriteFile(dir_ / "My Game.New", "new");
  // The line can be split after "My", "My Game.New" or "My Game.New My". Only the second names an
  // existing file, so that split is taken.
  EXPECT_EQ(RunScriptLine("rename My Game.New My Game"), Done);
  EXPECT_EQ(ListTree(dir_.Path()), "My Game\n");
  // Two readings of one line: "a" -> "b c" and "a b" -> "c".
  WriteFile(dir_ / "a", "");
  WriteFile(dir_ / "a b", "");
  // Both sources exist, so neither split can be preferred: the line is Refused, not Failed, and
  // nothing is renamed.
  EXPECT_EQ(RunScriptLine("rename a b c"), Refused);
  EXPECT_EQ(ListTree(dir_.Path()), "My Game\na\na b\n");
}

TEST_F(CommandInterpreterTest, StartRunsTheNamedFileInTheWorkingDirectoryOnly) {
  WriteExecutable(dir_ / "my tool", "#!/bin/sh\npwd -P > started\n");
  EXPECT_EQ(RunScriptLine("start my tool"), Done);
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(dir_ / "started"); }));
  // pwd -P prints the path with symbolic links resolved, so the expected path has to be canonical
  // too.
  EXPECT_EQ(ReadFile(dir_ / "started"), fs::canonical(dir_.Path()).string() + "\n");
  // Found on PATH, but not here: not started.
  EXPECT_EQ(RunScriptLine("start ls"), Failed);
}

TEST_F(CommandInterpreterTest, EchoOffAndTheLoopbackPauseAreAccepted) {
  EXPECT_EQ(RunScriptLine("@echo off"), Done);
  EXPECT_EQ(RunScriptLine("ping 127.0.0.1 -n 1 > nul"), Done);
}

TEST_F(CommandInterpreterTest, AnyOtherLineIsRefusedAndHasNoEffect) {
  // x and tool exist so that a line carried out by mistake would leave a trace: x gone or renamed,
  // or a new y or z in the listing.
  WriteFile(dir_ / "x", "x");
  WriteExecutable(dir_ / "tool", "#!/bin/sh\ntouch y\n");
  const std::string lines[] = {
      "rm -rf x",
      "del x",
      "del x & touch y",
      "del \"x\" & touch y",
      "del \"x\"\"y\"",
      "del \"\"",
      "echo hi > y",
      "touch y",
      "cmd /c touch y",
      "@echo on",
      "start tool & touch y",
      "start ./tool",
      "start /usr/bin/touch y",
      "start ..\\x",
      "rename x y & touch z",
      "rename x ../y",
      "rename x",
      "taskkill /IM x",
      "taskkill /IM x /F & touch y",
      "taskkill /IM /F",
      "ping 127.0.0.1 -n 2",
      "ping 127.0.0.1 -n 0 > nul",
      "ping 127.0.0.1 -n -1 > nul",
      "ping 127.0.0.1 -n 99999999999 > nul",
      "ping 127.0.0.1 -n x > nul",
      "ping 10.0.0.1 -n 2 > nul",
      "",
  };
  for (const auto& line : lines) {
    EXPECT_EQ(RunScriptLine(line), Refused) << line;
  }
  EXPECT_EQ(ListTree(dir_.Path()), "tool\nx\n");
}

TEST_F(CommandInterpreterTest, AScriptRunsEveryLineWhateverBecameOfTheOneBefore) {
  WriteFile(dir_ / "before", "");
  WriteFile(dir_ / "keep", "");
  WriteFile(dir_ / "Update.bat",
            "@echo off\r\ndel \"missing\"\r\nrm -rf keep\r\n\r\nrename before after\r\n"
            "del \"Update.bat\"\n");
  // One failed or refused line makes the whole result false, yet the lines after it still run:
  // before becomes after, keep survives the refused rm, and the script deletes itself last. The
  // second call returns false because the script is gone. The last line ends in a bare \n, the
  // others in \r\n.
  EXPECT_FALSE(RunScript("Update.bat"));
  EXPECT_EQ(ListTree(dir_.Path()), "after\nkeep\n");
  EXPECT_FALSE(RunScript("Update.bat"));
}

// Victims are copies of sleep under a name that no other process has.
class TaskkillTest : public ::testing::Test {
 protected:
  std::unique_ptr<ChildProcess> StartSleeper(const fs::path& path) {
    fs::create_directories(path.parent_path());
    // A copy is needed because taskkill goes by the program's file name and folder; the real sleep
    // has neither of the victims'.
    fs::copy_file(fs::canonical("/bin/sleep"), path);
    return std::make_unique<ChildProcess>(std::vector<std::string>{path.string(), "60"},
                                          path.parent_path());
  }

  // Runs script with a copy of this program as the interpreter, under the
  // victims' image name; the wait status once it has ended.
  std::optional<int> InterpretAsVictim(const fs::path& script) {
    // This is the same path a victim in that folder was started from. copy_file throws if the
    // target exists, so the caller must remove the victim's file first.
    const fs::path interpreter = script.parent_path() / name_;
    fs::copy_file("/proc/self/exe", interpreter);
    // argv[0] carries the interpreter's name while the file on disk bears the victims' name. The
    // strings are local copies because posix_spawn takes pointers to non-const characters.
    std::string argv0(kCommandInterpreterName), path = script.string();
    char* argv[] = {argv0.data(), path.data(), nullptr};
    pid_t pid = 0;
    // An empty result means that the interpreter could not be started at all.
    if (::posix_spawn(&pid, interpreter.c_str(), nullptr, nullptr, argv, environ) != 0) return {};
    int status = 0;
    WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
    return status;
  }

  TempDir dir_;
  const std::string name_ = "tarn-victim-" + std::to_string(::getpid());
};

// One game's self-update must not end another game's launcher of the same name.
TEST_F(TaskkillTest, EndsOnlyTheProgramInTheScriptsFolderButNotTheInterpreterItself) {
  auto own = StartSleeper(dir_ / "i" / name_);
  auto otherGame = StartSleeper(dir_ / "b" / name_);
  WriteFile(dir_ / "i/script.bat", "taskkill /IM " + name_ + " /F\r\nrename before after\r\n");
  WriteFile(dir_ / "i/before", "");
  ScopedCurrentDir here(dir_ / "i");
  // Its file goes, and the interpreter runs from the same path: the running
  // program is still found, and the interpreter spares itself.
  fs::remove(dir_ / "i" / name_);

  const auto interpreterEnd = InterpretAsVictim(dir_ / "i/script.bat");
  ASSERT_TRUE(interpreterEnd.has_value());
  EXPECT_TRUE(WIFEXITED(*interpreterEnd) && WEXITSTATUS(*interpreterEnd) == 0);
  // The rename comes after taskkill in the script, so this file proves that the interpreter
  // outlived its own taskkill line.
  EXPECT_TRUE(fs::exists(dir_ / "i/after"));
  EXPECT_EQ(own->WaitFor(std::chrono::seconds(20)), 128 + SIGKILL);
  // A wait of zero only looks: no value means that the sleeper in folder b is still running.
  EXPECT_FALSE(otherGame->WaitFor(std::chrono::milliseconds(0)).has_value());
  // The sleeper in b has the same image name and is alive, but it does not count here, so the line
  // fails.
  EXPECT_EQ(RunScriptLine("taskkill /IM " + name_ + " /F"), Failed) << "nothing left to end";
}

TEST(CommandInterpreterStart, TheInterpreterRunsInASessionOfItsOwn) {
  TempDir dir;
  // The pause keeps the interpreter alive while its session is asked for below; getsid fails for a
  // process that no longer exists.
  WriteFile(dir / "pause.bat", "ping 127.0.0.1 -n 3 > nul\r\nrename before after\r\n");
  WriteFile(dir / "before", "");
  ScopedCurrentDir here(dir.Path());
  const pid_t interpreter = StartCommandInterpreter("pause.bat");
  // A session's id is the pid of its leader, so equality means that the interpreter leads its own
  // session.
  EXPECT_EQ(::getsid(interpreter), interpreter);
  EXPECT_NE(::getsid(0), interpreter);
  EXPECT_TRUE(WaitUntil([&] { return fs::exists(dir / "after"); }));
}

// The started launcher learns that its own update restarted it.
TEST(CommandInterpreterStart, StartedProgramsKnowTheUpdateStartedThem) {
  TempDir dir;
  WriteFile(dir / "probe", "#!/bin/sh\necho \"$TARN_RESTARTED_BY_UPDATE\" > seen\n");
  fs::permissions(dir / "probe", fs::perms::owner_all);
  WriteFile(dir / "restart.bat", "start probe\r\n");
  ScopedCurrentDir here(dir.Path());
  StartCommandInterpreter("restart.bat");
  // The shell creates seen empty before echo writes to it, so existence alone would let the read
  // below come too early.
  ASSERT_TRUE(
      WaitUntil([&] { return fs::exists(dir / "seen") && fs::file_size(dir / "seen") > 0; }));
  EXPECT_EQ(ReadFile(dir / "seen"), "1\n");
}

}  // namespace
}  // namespace tarn
