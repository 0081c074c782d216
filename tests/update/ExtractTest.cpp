/*
 * Unpacks bzip2 files in a temporary folder and checks the target's content and permission bits,
 * the fate of the source, the bar and the errors raised. Tests write a compressed source, call
 * Extract, which runs ExtractFile on the worker with backslash paths, and then compare the whole
 * folder tree, so a leftover file would show. The common rule is that a failure leaves an existing
 * target as it was, while a source that could be opened is deleted in failure as well as in
 * success. Window events add up over a test unless cleared.
 */
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/Errors.h"
#include "tests/common/BZip2Data.h"
#include "tests/common/BlockingChannel.h"
#include "tests/common/RecordingReceiver.h"
#include "tests/common/TempDir.h"
#include "tests/common/WorkerHarness.h"
#include "update/bzip2/BZip2Stream.h"
#include "update/run/GFilesThread.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::BZip2Compress;
using test::ReadFile;
using test::WriteFile;
using ::testing::ElementsAre;

// A file that cannot be examined gives 0, which no case expects, so a missing target fails the
// comparison. The mask drops the file type and the set-id bits.
mode_t PermissionBits(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 0777;
}

// The umask of one test.
class ScopedUmask {
 public:
  // umask sets the new mask and returns the old one in the same call. The mask belongs to the
  // whole process, so it must be put back or later tests would create files with other bits.
  explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(previous_); }

 private:
  mode_t previous_;
};

// The order of the members matters: the channel refers to the handover and the worker to channel
// and window, so each is built after what it uses and destroyed before it.
struct ExtractFixture : ::testing::Test {
  test::TempDir dir;
  test::TTestHandover handover;
  test::BlockingChannel channel{handover};
  test::RecordingReceiver window;
  GFilesThread worker{channel, window};

  // The game directory's form: "\" between levels.
  std::string SystemPath(const std::string& relative) const {
    std::string path = dir.SystemPath() + relative;
    for (char& c : path) {
      if (c == '/') c = '\\';
    }
    return path;
  }

  // An exception raised by ExtractFile on the worker comes out of this call, which FailureOf
  // relies on.
  void Extract(const std::string& source, const std::string& target) {
    test::RunOnWorker([&] { worker.ExtractFile(SystemPath(source), SystemPath(target)); });
  }

  // The exception Extract raised, or "" when none.
  template <class E>
  std::string FailureOf(const std::string& source, const std::string& target) {
    // Only the named type is caught. An error of another type leaves the function and fails the
    // test instead of passing as "".
    try {
      Extract(source, target);
    } catch (const E& e) {
      return e.what();
    }
    return "";
  }
};

TEST_F(ExtractFixture, UnpacksIntoTheTargetAndDeletesTheSource) {
  // The sizes lie just below, at and just above 65536, the step in which the source is consumed,
  // with an empty file and one of several steps besides.
  for (std::size_t size : {0, 65535, 65536, 65537, 200'000}) {
    SCOPED_TRACE(size);
    const std::string data = test::RandomBytes(size, static_cast<std::uint32_t>(size));
    WriteFile(dir / "a.dat.bz2", BZip2Compress(data));
    WriteFile(dir / "sub/a.dat", "old content");
    Extract("a.dat.bz2", "sub/a.dat");
    EXPECT_EQ(ReadFile(dir / "sub/a.dat"), data);
    // The tree holds the target alone, so the source is gone and no temporary file was left
    // behind.
    EXPECT_EQ(test::ListTree(dir.Path()), "sub/a.dat\n");
    EXPECT_EQ(window.events.back(), "file-pos 0");
  }
}

TEST_F(ExtractFixture, FileBarFollowsTheCompressedBytesConsumed) {
  // Random bytes hardly compress, so the source stays near 150,000 bytes. The assertions below
  // keep it between 131,072 and 196,608, because the expected list has exactly two full steps and
  // a rest.
  const std::string compressed = BZip2Compress(test::RandomBytes(150'000));
  const auto size = static_cast<std::int64_t>(compressed.size());
  ASSERT_GT(size, 2 * 65536);
  ASSERT_LT(size, 3 * 65536);
  WriteFile(dir / "a.bz2", compressed);
  Extract("a.bz2", "a");

  // Each position once: the decompression steps that leave it unchanged
  // would not move the bar.
  EXPECT_THAT(window.events,
              ElementsAre("file-max " + std::to_string(size), "file-pos 65536", "file-pos 131072",
                          "file-pos " + std::to_string(size), "file-pos 0"));
}

struct BadSource {
  const char* name;
  std::string bytes;
  // The full text of the exception, compared for equality.
  const char* message;
};

std::vector<BadSource> BadSources() {
  const std::string good = BZip2Compress(test::RandomBytes(200'000));
  std::string damaged = good;
  damaged[damaged.size() / 2] ^= 0x55;
  // Level 1: the first of two blocks unpacks before the damage is met.
  std::string laterBlockDamaged = BZip2Compress(test::RandomBytes(150'000), 1);
  // At level 1 a block holds about 100,000 bytes, so the second one carries the remaining 50,000
  // or so. A place 1000 bytes before the end lies in it.
  laterBlockDamaged[laterBlockDamaged.size() - 1000] ^= 0x01;
  // The codes separate the kinds of damage: -5 for data that does not start as bzip2, -4 for a
  // damaged block, -1 for anything after the end of the stream, and -7 for a source that ends too
  // early, an empty one included.
  return {
      {"plain text", "<html>404 Not Found</html>\n", "error -5"},
      {"damaged data", damaged, "error -4"},
      {"damage in a later block", laterBlockDamaged, "error -4"},
      {"trailing byte", good + "\n", "error -1"},
      {"second stream", good + BZip2Compress("more"), "error -1"},
      {"truncated", good.substr(0, good.size() - 100), "error -7"},
      {"cut inside the header", good.substr(0, 3), "error -7"},
      {"empty file", "", "error -7"},
  };
}

TEST_F(ExtractFixture, BadSourceRaisesAndLeavesTheTargetAsItWas) {
  for (const auto& bad : BadSources()) {
    for (bool targetPresent : {true, false}) {
      SCOPED_TRACE(std::string(bad.name) + (targetPresent ? ", target present" : ", no target"));
      // Each round starts from a fresh folder, so a target from the round before cannot hide a
      // missing one.
      fs::remove_all(dir / "game");
      if (targetPresent) {
        WriteFile(dir / "game/client.bin", "working file");
        fs::permissions(dir / "game/client.bin", fs::perms(0750));
      } else {
        fs::create_directories(dir / "game");
      }
      WriteFile(dir / "client.bin.bz2", bad.bytes);
      window.events.clear();

      EXPECT_EQ(FailureOf<EBZCompressionError>("client.bin.bz2", "game/client.bin"), bad.message);

      if (targetPresent) {
        EXPECT_EQ(ReadFile(dir / "game/client.bin"), "working file");
        EXPECT_EQ(PermissionBits(dir / "game/client.bin"), 0750u);
      }
      // The listing shows files only, so an empty game folder gives "". The bad source has been
      // deleted too, which is why each round writes it again.
      EXPECT_EQ(test::ListTree(dir.Path()), targetPresent ? "game/client.bin\n" : "");
      EXPECT_EQ(window.events.back(), "file-pos 0");
    }
  }
}

// Opening the source comes first. When that fails, the target is untouched and the bar gets
// neither a maximum nor a reset.
TEST_F(ExtractFixture, MissingSourceChangesNothing) {
  WriteFile(dir / "a", "working file");
  const std::string message = FailureOf<EFOpenError>("a.bz2", "a");
  EXPECT_THAT(message, ::testing::StartsWith("Cannot open file"));
  EXPECT_EQ(ReadFile(dir / "a"), "working file");
  EXPECT_TRUE(window.events.empty());
}

struct UncreatableTarget {
  const char* name;
  const char* target;
  int errorCode;
};

TEST_F(ExtractFixture, TargetThatCannotBeCreatedRaisesAndTheSourceIsDeleted) {
  WriteFile(dir / "file", "a regular file");
  fs::create_directories(dir / "folder");
  const UncreatableTarget cases[] = {
      {"parent is a regular file", "file/a.dat", ENOTDIR},
      {"parent is missing", "missing/a.dat", ENOENT},
      {"target is a directory", "folder", EISDIR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Written anew for each case, since the failed extraction before it deleted the source.
    WriteFile(dir / "a.dat.bz2", BZip2Compress("new content"));
    try {
      Extract("a.dat.bz2", c.target);
      ADD_FAILURE() << "no error";
    } catch (const EFCreateError& e) {
      EXPECT_EQ(e.ErrorCode(), c.errorCode);
      EXPECT_THAT(e.Message(), ::testing::HasSubstr(SystemPath(c.target)));
    }
    EXPECT_EQ(test::ListTree(dir.Path()), "file\n");
    // Empty folders do not appear in the tree listing, so this one is checked by itself.
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
  }
}

// A directory that takes no new file. As root, permission bits do not stop
// anyone, but the immutable attribute does.
class LockedDirectory {
 public:
  explicit LockedDirectory(const fs::path& path) : path_(path) {
    if (::geteuid() != 0) {
      fs::permissions(path_, fs::perms(0555));
      locked_ = true;
      return;
    }
    // The descriptor stays open after a successful lock, since the destructor needs it to clear
    // the attribute. An open descriptor also tells the destructor which of the two ways was taken.
    fd_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    // Leaves locked_ false, for instance on a file system without such attributes, and the test
    // then skips itself.
    if (fd_ < 0 || ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) != 0) return;
    // Adds the bit to the flags just read, so that the directory's other attributes survive.
    flags |= FS_IMMUTABLE_FL;
    locked_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
  }
  // The lock has to be lifted before the fixture removes its temporary folder, which would fail on
  // an immutable directory. A local object in the test goes before the fixture's members, so the
  // order holds.
  ~LockedDirectory() {
    if (fd_ >= 0) {
      int flags = 0;
      if (::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
        flags &= ~FS_IMMUTABLE_FL;
        ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
      }
      ::close(fd_);
    } else if (locked_) {
      fs::permissions(path_, fs::perms(0755));
    }
  }
  // A copy would unlock the directory early and close the same descriptor twice.
  LockedDirectory(const LockedDirectory&) = delete;
  LockedDirectory& operator=(const LockedDirectory&) = delete;
  bool Locked() const { return locked_; }

 private:
  fs::path path_;
  int fd_ = -1;
  bool locked_ = false;
};

TEST_F(ExtractFixture, TargetInADirectoryThatCannotBeWritten) {
  WriteFile(dir / "game/a.dat", "working file");
  WriteFile(dir / "a.dat.bz2", BZip2Compress("new content"));
  LockedDirectory locked(dir / "game");
  if (!locked.Locked()) GTEST_SKIP() << "no way to lock a directory here";

  EXPECT_THAT(FailureOf<EFCreateError>("a.dat.bz2", "game/a.dat"),
              ::testing::StartsWith("Cannot create file"));
  EXPECT_EQ(ReadFile(dir / "game/a.dat"), "working file");
  EXPECT_FALSE(fs::exists(dir / "a.dat.bz2"));
  EXPECT_EQ(test::ListTree(dir.Path()), "game/a.dat\n");
}

struct PermissionCase {
  const char* name;
  std::string content;
  // Empty when no target exists beforehand; the bits then come from the content and the umask.
  std::optional<mode_t> replacedBits;
  mode_t expected;
};

TEST_F(ExtractFixture, PermissionBitsAreKeptOrChosenByContent) {
  // With this mask a new program gets 0777 less 027, which is 0750, and new data gets 0666 less
  // 027, which is 0640.
  ScopedUmask umask(027);
  const std::string elf = "\177ELF\2\1\1" + test::RandomBytes(100);
  // Replaced files keep their bits whatever the mask or the new content: 0751 and 0604 would
  // shrink to 0750 and 0600 if the mask were applied to them.
  const PermissionCase cases[] = {
      {"replaced program keeps its bits", elf, 0700, 0700},
      {"replaced data keeps its execute bits", "plain data", 0751, 0751},
      {"replaced file does not gain execute bits", elf, 0604, 0604},
      {"new ELF program", elf, std::nullopt, 0750},
      {"new script", "#!/bin/sh\nexec ./client\n", std::nullopt, 0750},
      {"new data", "plain data", std::nullopt, 0640},
      {"new file too short to tell", "#", std::nullopt, 0640},
      {"new empty file", "", std::nullopt, 0640},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, the target of the previous case would turn a new file into a replaced one.
    fs::remove(dir / "target");
    if (c.replacedBits) {
      WriteFile(dir / "target", "old");
      // Set explicitly because the umask has already trimmed the bits WriteFile created the file
      // with; changing permissions is not subject to it.
      fs::permissions(dir / "target", fs::perms(*c.replacedBits));
    }
    WriteFile(dir / "target.bz2", BZip2Compress(c.content));
    Extract("target.bz2", "target");
    EXPECT_EQ(ReadFile(dir / "target"), c.content);
    EXPECT_EQ(PermissionBits(dir / "target"), c.expected);
  }
}

}  // namespace
}  // namespace tarn
