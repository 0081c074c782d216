// The platform layer on Windows (run under Wine): native paths and UTF-8
// names, Win32 error codes with the system's words, the user folders, files
// others may remove while open, processes in their own folder, and the real
// command interpreter running a script.
#include <gtest/gtest.h>
#include <windows.h>
#undef DeleteFile

#include <cstdlib>
#include <string>

#include "platform/os/DiskSpace.h"
#include "platform/os/Errors.h"
#include "platform/os/FileReader.h"
#include "platform/os/FileStream.h"
#include "platform/os/Paths.h"
#include "platform/os/ProcessKill.h"
#include "platform/os/Profile.h"
#include "platform/os/UpdateScript.h"
#include "support/Md5.h"
#include "support/RunLog.h"
#include "support/RunProgram.h"
#include "support/StateDirectory.h"
#include "tests/common/TempDir.h"
#include "tests/common/WaitUntil.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::ScopedCurrentDir;
using test::TempDir;
using test::WaitUntil;
using test::WriteFile;

// A variable set for one scope, as the user's environment would have it.
class ScopedVariable {
 public:
  // Keeps only the pointer to the name, so the name must outlive the object; the callers pass
  // string literals.
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    // The old value is copied before the variable changes, since the pointer from getenv may not
    // survive that. An unset variable leaves old_ empty.
    if (const char* old = std::getenv(name)) old_ = old;
    ::_putenv_s(name, value.c_str());
  }
  // On Windows an empty value removes the variable, so one that was unset before the scope is
  // unset again after it.
  ~ScopedVariable() { ::_putenv_s(name_, old_.c_str()); }

 private:
  const char* name_;
  std::string old_;
};

// Unlike a fixture that enters its folder, this one leaves the current directory alone; tests that
// depend on it hold their own ScopedCurrentDir.
class WindowsPlatform : public ::testing::Test {
 protected:
  // The folder in the system's form, without the final "\".
  std::string Folder() const { return FromNativePath(dir_.Path()); }
  // The name may itself contain "\", so In("a\\b") reaches into a subfolder.
  std::string In(std::string_view name) const { return Folder() + "\\" + std::string(name); }

  TempDir dir_;
};

TEST_F(WindowsPlatform, BackslashIsNativeAndNamesAreUtf8) {
  EXPECT_EQ(ToNativePath("C:\\game\\data\\a.dat").native(), L"C:\\game\\data\\a.dat");
  const std::string name =
      In("d\xC3\xA9j\xC3\xA0 vu\\\xE5\x9C\xB0\xE5\x9B\xBE.dat");  // déjà vu\地图
  // Six UTF-8 bytes must become two UTF-16 units: a conversion through the ANSI code page would
  // give other characters or lose them.
  EXPECT_EQ(ToNativePath(name).filename().native(), L"\u5730\u56FE.dat");
  EXPECT_EQ(FromNativePath(ToNativePath(name)), name);

  // The stream creates the file but is not relied on to create folders, so the path is made first.
  ForceDirectories(ExtractFilePath(name));
  // The stream is a temporary and closes at the end of this statement, so the checks and the
  // deletion below meet a closed file.
  TFileStream(name, TFileMode::fmCreate).WriteBuffer("abc", 3);
  EXPECT_TRUE(FileExists(name));
  EXPECT_TRUE(DirectoryExists(ExtractFilePath(name)));
  EXPECT_FALSE(FileExists(ExtractFilePath(name)));
  EXPECT_EQ(DigestToHex(DigestFile(name)), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_TRUE(DeleteFile(name));
  // Deleting a name that is already gone returns false instead of raising.
  EXPECT_FALSE(DeleteFile(name));
}

TEST_F(WindowsPlatform, FailuresCarryTheWin32CodeAndTheSystemsWords) {
  // The folder is missing, not just the file, which is why the expected code is
  // ERROR_PATH_NOT_FOUND rather than ERROR_FILE_NOT_FOUND.
  const std::string missing = In("no such folder\\file.dat");
  try {
    TFileStream stream(missing, TFileMode::fmOpenRead);
    FAIL() << "opened a missing file";
  } catch (const EFOpenError& error) {
    EXPECT_EQ(error.ErrorCode(), ERROR_PATH_NOT_FOUND);
    EXPECT_TRUE(IsNotFoundError(error.ErrorCode()));
    const std::string words = SysErrorMessage(ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(words.empty());
    // System messages usually come with a line break at the end; it has to be stripped because the
    // words are appended to a one-line exception text.
    EXPECT_EQ(words.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(std::string(error.what()), "Cannot open file \"" + missing + "\". " + words);
  }
  try {
    SetCurrentDir(In("no such folder"));
    FAIL() << "entered a missing folder";
  } catch (const EInOutError& error) {
    // Only the class of the error is checked, as more than one Win32 code means "not found"; the
    // actual code is printed on failure.
    EXPECT_TRUE(IsNotFoundError(error.ErrorCode())) << error.ErrorCode();
  }
  // Two different Win32 codes stand for a full disk and both must be recognised, while a refusal
  // such as ERROR_ACCESS_DENIED must not be.
  EXPECT_TRUE(EInOutError(ERROR_DISK_FULL).DiskFull());
  EXPECT_TRUE(EInOutError(ERROR_HANDLE_DISK_FULL).DiskFull());
  EXPECT_TRUE(IsDiskFullError(DiskFullError()));
  EXPECT_FALSE(EInOutError(ERROR_ACCESS_DENIED).DiskFull());
}

TEST_F(WindowsPlatform, CurrentFolderAsTheSystemReportsIt) {
  // Windows does not remove a folder that is a process's current one, so the test must leave it
  // before dir_ is destroyed. Being a local, this object ends before the fixture's members do.
  const ScopedCurrentDir back(dir_.Path());
  ForceDirectories(In("a\\b\\"));
  SetCurrentDir(In("a\\b\\"));
  // The final "\" given to SetCurrentDir is dropped from the report, except for a drive root,
  // where "C:\\" keeps it because "C:" alone would mean something else.
  EXPECT_EQ(GetCurrentDir(), In("a\\b"));
  SetCurrentDir("C:\\");
  EXPECT_EQ(GetCurrentDir(), "C:\\");
}

TEST_F(WindowsPlatform, StreamsCreateTruncateAndLetOthersRemoveAnOpenFile) {
  const std::string path = In("f.bin");
  TFileStream file(path, TFileMode::fmCreate);
  file.WriteBuffer("0123456789", 10);
  // Cuts "0123456789" to "0123" while the position stays at 10, past the end. The position must be
  // moved back before reading: two bytes from offset 1 are "12".
  file.SetSize(4);
  EXPECT_EQ(file.Size(), 4);
  EXPECT_EQ(file.Position(), 10);  // the position stays
  file.SetPosition(1);
  char two[2];
  file.ReadBuffer(two, 2);
  EXPECT_EQ(std::string(two, 2), "12");

  try {
    // fmCreateNew must fail when the name exists, where fmCreate would truncate the file; the
    // first stream still has it open here.
    TFileStream again(path, TFileMode::fmCreateNew);
    FAIL() << "created over an existing file";
  } catch (const EFCreateError& error) {
    EXPECT_TRUE(IsAlreadyExistsError(error.ErrorCode())) << error.ErrorCode();
  }
  // A download target is deleted by name while its stream is still open:
  // the name goes once the last handle closes.
  EXPECT_TRUE(DeleteFile(path));
  file.Close();
  EXPECT_FALSE(FileExists(path));
  // A finished file is renamed over the old one.
  WriteFile(dir_ / "f.bin", "old");
  WriteFile(dir_ / "g.bin", "new");
  // RenameFile returns 0 on success and an error code otherwise, and replaces an existing target.
  // The source name is gone afterwards, so the second rename below reports "not found".
  EXPECT_EQ(RenameFile(dir_ / "g.bin", dir_ / "f.bin"), 0);
  EXPECT_EQ(ReadFile(dir_ / "f.bin"), "new");
  EXPECT_TRUE(IsNotFoundError(RenameFile(dir_ / "g.bin", dir_ / "h.bin")));
}

// A new file goes in place through the handle it was written with; where
// that rename cannot be, the file keeps its name and the system's reason.
TEST_F(WindowsPlatform, ANewFileIsClosedAndRenamedOverTheOldOne) {
  WriteFile(dir_ / "f.bin", "old");
  TFileStream made(In(".f.bin.new"), TFileMode::fmCreateNew);
  made.WriteBuffer("new", 3);
  EXPECT_EQ(made.CloseAndRename(dir_ / "f.bin"), 0);
  EXPECT_EQ(made.Handle(), TFileStream::kNoHandle);
  EXPECT_EQ(test::ListTree(dir_.Path()), "f.bin\n");
  EXPECT_EQ(ReadFile(dir_ / "f.bin"), "new");

  fs::create_directory(dir_ / "folder");
  TFileStream blocked(In(".g.bin.new"), TFileMode::fmCreateNew);
  EXPECT_NE(blocked.CloseAndRename(dir_ / "folder"), 0);
  EXPECT_EQ(blocked.Handle(), TFileStream::kNoHandle);
  EXPECT_TRUE(FileExists(In(".g.bin.new")));
}

TEST_F(WindowsPlatform, WholeFilesAreReadAndReplacedWhole) {
  const std::string path = In("record");
  EXPECT_EQ(ReplaceWholeFile(path, "first"), 0);
  // The second call must replace the first text, not append to it or fail because the file exists.
  EXPECT_EQ(ReplaceWholeFile(path, "second\n"), 0);
  int error = 0;
  EXPECT_EQ(ReadWholeFile(path, error), "second\n");
  EXPECT_EQ(test::ListTree(dir_.Path()), "record\n");  // no temporary left behind
  // Failure shows as an empty optional with the reason in error, so a missing file can be told
  // from an empty one.
  EXPECT_EQ(ReadWholeFile(In("missing"), error), std::nullopt);
  EXPECT_TRUE(IsNotFoundError(error));
  EXPECT_EQ(ReadWholeFile(Folder(), error), std::nullopt);  // a folder is no file
  // This is the MD5 of no bytes: DigestFile treats a folder as empty input, whereas ReadWholeFile
  // above reports an error for it.
  EXPECT_EQ(DigestToHex(DigestFile(Folder())), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST_F(WindowsPlatform, FreeSpaceOfTheVolumeThatHoldsAFile) {
  TFileStream file(In("f"), TFileMode::fmCreate);
  const auto disk = QueryDiskSpace(file);
  // Fatal on purpose, since the next lines dereference the optional.
  ASSERT_TRUE(disk.has_value());
  EXPECT_GT(disk->Size, 0u);
  EXPECT_LE(disk->Available, disk->Size);
}

TEST_F(WindowsPlatform, ProfileAndStateLiveInTheUsersApplicationData) {
  // Both variables must point into the temporary folder before the first profile or log call, or
  // the test would write into the real user's folders.
  const ScopedVariable roaming("APPDATA", Folder() + "\\Roaming");
  const ScopedVariable local("LOCALAPPDATA", Folder() + "\\Local");
  EXPECT_EQ(ProfileDefaultDirectory(), Folder() + "\\Roaming\\TarnUpdater");
  EXPECT_EQ(LauncherStateDirectory(), dir_.Path() / "Local" / "TarnUpdater");

  // A bare file name is placed in the profile folder. The test does not make that folder itself,
  // so the code under test has to.
  TIniFile("Realm of Tarnoptions.ini").WriteString("main", "Installed", "1");
  EXPECT_EQ(ReadFile(dir_ / "Roaming/TarnUpdater/Realm of Tarnoptions.ini"),
            "[main]\r\nInstalled=1\r\n");
  // The section and key are written as "main" and "Installed" but asked for in other case, so the
  // lookup must ignore case.
  EXPECT_EQ(GetPrivateProfileString("MAIN", "installed", "", "Realm of Tarnoptions.ini"), "1");

  LogLine("result: up to date");
  EXPECT_NE(ReadFile(dir_ / "Local/TarnUpdater/launcher.log").find("result: up to date"),
            std::string::npos);
}

TEST_F(WindowsPlatform, ScriptsRunInTheRealInterpreterInTheirOwnFolder) {
  // The space in the folder name checks that the script's path reaches the interpreter as one
  // argument.
  ForceDirectories(In("game folder"));
  // The interpreter reports its folder and the mark a restarted launcher sees.
  WriteFile(dir_ / "game folder/probe.bat",
            "@echo off\r\n"
            "cd > where.txt\r\n"
            ">mark.txt echo [%TARN_RESTARTED_BY_UPDATE%]\r\n"
            "ren where.txt done.txt\r\n");
  const ScopedCurrentDir back(dir_.Path());
  RunProgram(In("game folder\\probe.bat"));
  // The script renames where.txt to done.txt as its last step, so once done.txt exists both output
  // files are complete and can be read without a race.
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(dir_ / "game folder/done.txt"); }));
  EXPECT_EQ(ReadFile(dir_ / "game folder/done.txt"), In("game folder") + "\r\n");
  // In a batch file an undefined variable expands to nothing, so "[]" here would mean that the
  // mark was not passed on.
  EXPECT_EQ(ReadFile(dir_ / "game folder/mark.txt"), "[1]\r\n");
  // A successful start leaves the caller in the program's folder; a failed one, as in the next
  // test, puts the old folder back.
  EXPECT_EQ(GetCurrentDir(), In("game folder"));
}

TEST_F(WindowsPlatform, AProgramThatCannotStartRaisesWithTheSystemsReason) {
  const ScopedCurrentDir back(dir_.Path());
  try {
    RunProgram(In("missing.exe"));
    FAIL() << "started a missing program";
  } catch (const EInOutError& error) {
    EXPECT_TRUE(IsNotFoundError(error.ErrorCode())) << error.ErrorCode();
    // The system's reason does not say which file is meant, so the message has to name the
    // program.
    EXPECT_NE(std::string(error.what()).find("missing.exe"), std::string::npos);
  }
  EXPECT_EQ(GetCurrentDir(), Folder());  // put back as it was
}

TEST_F(WindowsPlatform, TheScriptEndsThisLauncherByItsProcessId) {
  const ScopedCurrentDir here(dir_.Path());
  // The expected command is built at run time from this process's id. The program name passed in
  // does not appear in it, so other processes with the same name are not ended.
  const std::string kill = "taskkill /PID " + std::to_string(::GetCurrentProcessId()) + " /F";
  EXPECT_EQ(EndLauncherCommand("tarn-updater.exe"), kill);
  WriteFile(dir_ / "tarn-updater.exe.New", "new");
  // The script is only written and compared; running it would end the test process itself.
  WriteUpdateScript("tarn-updater.exe");
  EXPECT_EQ(ReadFile(dir_ / "Update.bat"), "@echo off\r\n" + kill +
                                               "\r\n"
                                               "ping 127.0.0.1 -n 3 > nul\r\n"
                                               "del \"" +
                                               In("files.lst") + "\"\r\ndel \"" +
                                               In("tarn-updater.exe") +
                                               "\"\r\n"
                                               "rename tarn-updater.exe.New tarn-updater.exe\r\n"
                                               "start tarn-updater.exe\r\n"
                                               "del \"Update.bat\"\r\n");
  // Names the script cannot carry are refused as on every system.
  EXPECT_THROW(WriteUpdateScript("a&b.exe"), EUnsafeScriptName);
  EXPECT_THROW(WriteUpdateScript("..\\a.exe"), EUnsafeScriptName);
}

}  // namespace
}  // namespace tarn
