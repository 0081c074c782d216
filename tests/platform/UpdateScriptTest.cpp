/*
 * Checks the batch script that WriteUpdateScript leaves as Update.bat in the current directory,
 * byte for byte including its CRLF line ends. The fixture makes a temporary directory current, so
 * the bare names passed to the call and the full paths used in the assertions reach the same
 * files. Whether a file named after the program plus ".New" is present decides if the script
 * contains the steps that swap the executable. Other tests cover an earlier script in the way,
 * names that are refused, and a script file that cannot be created.
 */
#include <gtest/gtest.h>

#include "platform/os/Errors.h"
#include "platform/os/UpdateScript.h"
#include "tests/common/TempDir.h"

namespace tarn {
namespace {

using test::ReadFile;
using test::ScopedCurrentDir;
using test::TempDir;
using test::WriteFile;

class UpdateScriptTest : public ::testing::Test {
 protected:
  std::string Script() const { return ReadFile(dir_ / "Update.bat"); }
  // The current directory as the platform reports it, /tmp links resolved.
  std::string Here() const { return std::filesystem::canonical(dir_.Path()).string(); }

  TempDir dir_;
  // Built from dir_, so it must stay declared after it; destruction runs in reverse, which ends
  // the stay in the directory before the directory itself goes.
  ScopedCurrentDir here_{dir_.Path()};
};

TEST_F(UpdateScriptTest, WithoutANewCopyItOnlyRestartsTheProgram) {
  EXPECT_NO_THROW(WriteUpdateScript("app.exe"));
  EXPECT_EQ(Script(),
            "@echo off\r\n"
            "taskkill /IM app.exe /F\r\n"
            "ping 127.0.0.1 -n 3 > nul\r\n"
            "start app.exe\r\n"
            "del \"Update.bat\"\r\n");
}

TEST_F(UpdateScriptTest, WithANewCopyItSwapsTheExecutable) {
  // The presence of this file is what adds the two del lines and the rename; its content never
  // shows in the script.
  WriteFile(dir_ / "app.exe.New", "new");
  WriteUpdateScript("app.exe");
  EXPECT_EQ(Script(),
            "@echo off\r\n"
            "taskkill /IM app.exe /F\r\n"
            "ping 127.0.0.1 -n 3 > nul\r\n"
            "del \"" +
                Here() +
                "\\files.lst\"\r\n"
                "del \"" +
                Here() +
                "\\app.exe\"\r\n"
                "rename app.exe.New app.exe\r\n"
                "start app.exe\r\n"
                "del \"Update.bat\"\r\n");
}

TEST_F(UpdateScriptTest, ANameWithSpacesIsWrittenBare) {
  WriteFile(dir_ / "My Game Launcher.New", "new");
  WriteUpdateScript("My Game Launcher");
  EXPECT_EQ(Script(),
            "@echo off\r\n"
            "taskkill /IM My Game Launcher /F\r\n"
            "ping 127.0.0.1 -n 3 > nul\r\n"
            "del \"" +
                Here() +
                "\\files.lst\"\r\n"
                "del \"" +
                Here() +
                "\\My Game Launcher\"\r\n"
                "rename My Game Launcher.New My Game Launcher\r\n"
                "start My Game Launcher\r\n"
                "del \"Update.bat\"\r\n");
}

TEST_F(UpdateScriptTest, AnEarlierScriptIsReplacedWhole) {
  // Longer than the new script, so a write that did not truncate would leave a tail of x and fail
  // the comparison.
  WriteFile(dir_ / "Update.bat", std::string(4096, 'x'));
  WriteUpdateScript("a");
  EXPECT_EQ(Script(),
            "@echo off\r\ntaskkill /IM a /F\r\nping 127.0.0.1 -n 3 > nul\r\n"
            "start a\r\ndel \"Update.bat\"\r\n");
}

TEST_F(UpdateScriptTest, ANameThatCouldReachBeyondTheScriptIsRefusedAndNothingWritten) {
  // The last entry passes its length because a string built from the literal alone would stop at
  // the NUL and become "a", which is an accepted name.
  const std::string refused[] = {
      "",
      "..\\app",
      "sub/app",
      "C:app",
      "a&del x",
      "a|b",
      "a<b",
      "a>b",
      "a^b",
      "%PATH%",
      "a\"b",
      "a(b",
      "a)b",
      "a\tb",
      "a\r\nb",
      "a\x7f",
      std::string("a\0b", 3),
  };
  // The refusal has to come before the file is opened, or this text would already be gone when the
  // exception arrives.
  WriteFile(dir_ / "Update.bat", "earlier");
  for (const auto& name : refused) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(IsSafeScriptName(name));
    EXPECT_THROW(WriteUpdateScript(name), EUnsafeScriptName);
    EXPECT_EQ(Script(), "earlier");
  }
  for (const std::string_view name : {"app", "my app", "tarn-updater.x86_64", "spiel-\xc3\xa4"}) {
    EXPECT_TRUE(IsSafeScriptName(name)) << name;
  }
}

TEST_F(UpdateScriptTest, AScriptThatCannotBeCreatedRaisesTheSystemError) {
  // A directory under the script's name makes opening it for writing fail with EISDIR, whatever
  // rights the user has.
  std::filesystem::create_directory(dir_ / "Update.bat");
  try {
    WriteUpdateScript("app");
    FAIL() << "no error";
  } catch (const EInOutError& error) {
    EXPECT_EQ(error.ErrorCode(), EISDIR);
  }
}

}  // namespace
}  // namespace tarn
