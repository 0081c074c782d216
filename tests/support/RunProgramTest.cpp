/*
 * Starts small programs through RunProgram and judges them by the files they leave, since they run
 * on their own after the call returns. A successful start takes the path literally and leaves the
 * caller in the program's directory; a failed one raises EInOutError and leaves the current
 * directory as it was. Exact listings of the temporary directory reveal any extra file, such as
 * one made by a shell acting on the name.
 */
#include <gtest/gtest.h>

#include <utility>

#include "platform/os/Errors.h"
#include "platform/os/Paths.h"
#include "platform/os/ProgramStart.h"
#include "support/RunProgram.h"
#include "tests/common/TempDir.h"
#include "tests/common/WaitUntil.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::ListTree;
using test::ReadFile;
using test::ScopedCurrentDir;
using test::TempDir;
using test::WaitUntil;
using test::WriteFile;

// A program that records, beside itself, the directory it was started in.
void WriteMarkerProgram(const fs::path& path) {
  // The output goes to the current directory, so "started" lies beside the program only if the
  // start entered its folder first. pwd -P resolves links, to match Canonical.
  WriteFile(path, "#!/bin/sh\npwd -P > started\n");
  fs::permissions(path, fs::perms::owner_exec, fs::perm_options::add);
}

std::string Canonical(const fs::path& path) { return fs::canonical(path).string(); }

TEST(RunProgram, StartsThePathLiterallyFromItsOwnDirectory) {
  // A shell would act on any of these names instead of starting the file.
  const std::string names[] =
      {
          "game",
          "two words",
          "x;touch pwned",
          "$(touch pwned)",
          "`touch pwned`",
          "y|touch pwned",
          "z&&touch pwned",
          "'q' *",
          std::string(120, 'n'),  // the whole path is far beyond 100 characters
      };
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    // A fresh directory for each name, so a marker left by an earlier round cannot satisfy the
    // wait.
    TempDir dir;
    WriteMarkerProgram(dir / "bin" / name);
    ScopedCurrentDir here(dir.Path());
    RunProgram(dir.SystemPath() + "bin\\" + name);
    EXPECT_EQ(GetCurrentDir(), Canonical(dir / "bin"));
    // Created before it is written: read once the line is whole.
    ASSERT_TRUE(WaitUntil([&] {
      return fs::exists(dir / "bin/started") && ReadFile(dir / "bin/started").ends_with("\n");
    }));
    EXPECT_EQ(ReadFile(dir / "bin/started"), Canonical(dir / "bin") + "\n");
    std::string program = "bin/" + name, marker = "bin/started";
    // The listing is expected in sorted order, and the name decides which comes first: "bin/game"
    // precedes "bin/started", but "bin/two words" follows it and is swapped.
    if (marker < program) std::swap(program, marker);
    std::string listing = program + "\n";
    listing += marker + "\n";
    EXPECT_EQ(ListTree(dir.Path()), listing);
  }
}

TEST(RunProgram, ARelativePathNamesTheFileSeenFromTheCaller) {
  TempDir dir;
  WriteMarkerProgram(dir / "bin/game");
  ScopedCurrentDir here(dir.Path());
  // The path must be resolved before the directory changes; looked up from inside bin it would
  // mean bin/bin/game.
  RunProgram("bin\\game");
  EXPECT_EQ(GetCurrentDir(), Canonical(dir / "bin"));
  EXPECT_TRUE(WaitUntil([&] { return fs::exists(dir / "bin/started"); }));
}

TEST(RunProgram, ADirectoryThatCannotBeEnteredRaisesAndChangesNothing) {
  TempDir dir;
  WriteMarkerProgram(dir / "game");
  ScopedCurrentDir here(dir.Path());
  // The second path has no directory part. The file is there, yet the call must raise ENOENT and
  // not start it from the current directory.
  for (const std::string& path : {dir.SystemPath() + "missing\\game", std::string("game")}) {
    SCOPED_TRACE(path);
    try {
      RunProgram(path);
      FAIL() << "no error";
    } catch (const EInOutError& error) {
      EXPECT_EQ(error.ErrorCode(), ENOENT);
    }
    EXPECT_EQ(GetCurrentDir(), Canonical(dir.Path()));
  }
  // No "started" file, so the program did not run in either case.
  EXPECT_EQ(ListTree(dir.Path()), "game\n");
}

// A start that did not happen is an error, never taken for one that did.
TEST(RunProgram, AProgramThatCannotStartRaisesAndChangesNothing) {
  TempDir dir;
  WriteFile(dir / "bin/not-executable", "#!/bin/sh\ntouch started\n");
  WriteFile(dir / "bin/Update.bat", "@echo off\r\n");
  ScopedCurrentDir here(dir.Path());
  // A null interpreter leaves the current setting in place; only the last case, whose script does
  // exist, needs a broken one.
  const struct {
    const char* name;
    std::string path;
    const char* interpreter;
  } cases[] = {
      {"missing program", dir.SystemPath() + "bin\\missing", nullptr},
      {"not executable", dir.SystemPath() + "bin\\not-executable", nullptr},
      {"missing script", dir.SystemPath() + "bin\\Missing.bat", nullptr},
      {"interpreter cannot start", dir.SystemPath() + "bin\\Update.bat", "/nonexistent/tarn-cmd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.interpreter != nullptr) SetCommandInterpreterProgram(c.interpreter);
    EXPECT_THROW(RunProgram(c.path), EInOutError);
    // Set again after each round so that the broken interpreter does not reach later tests. The
    // path is Linux's link to the running executable, here the test program itself.
    SetCommandInterpreterProgram("/proc/self/exe");
    EXPECT_EQ(GetCurrentDir(), Canonical(dir.Path()));
  }
  EXPECT_EQ(ListTree(dir.Path()), "bin/Update.bat\nbin/not-executable\n");
}

TEST(RunProgram, ABatchScriptRunsInTheCommandInterpreter) {
  TempDir dir;
  // The ending alone, in upper case here, must select the interpreter, as the file is given no
  // execute permission. The bare names in the rename work only if the script runs in its own
  // folder.
  WriteFile(dir / "bin/Fix.BAT", "@echo off\r\nrename before after\r\n");
  WriteFile(dir / "bin/before", "");
  ScopedCurrentDir here(dir.Path());
  RunProgram(dir.SystemPath() + "bin\\Fix.BAT");
  EXPECT_TRUE(WaitUntil([&] { return fs::exists(dir / "bin/after"); }));
}

}  // namespace
}  // namespace tarn
