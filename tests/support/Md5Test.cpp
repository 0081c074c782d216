#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/os/Errors.h"
#include "support/BackgroundDigests.h"
#include "support/Md5.h"
#include "support/Sha256File.h"
#include "tests/common/OracleMd5.h"
#include "tests/common/TempDir.h"

extern char** environ;

namespace tarn {
namespace {

namespace fs = std::filesystem;

// The MD5 of zero bytes, which DigestFile also returns for what it cannot read; the digest alone
// does not tell the two apart.
constexpr const char* kEmptyDigest = "d41d8cd98f00b204e9800998ecf8427e";

using test::OracleMd5;

// The same size and seed give the same bytes on every run, so a failure can be repeated.
std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (auto& byte : bytes) byte = static_cast<char>(generator());
  return bytes;
}

// Goes round the list of piece sizes until the data is used up, cutting the last piece to what
// remains. With sizes 1, 63, 64, 65 and so on, 129 bytes are fed as 1, 63, 64 and 1. Zero sizes
// are allowed, but the list must contain a positive one or the loop would not end.
std::string HashInPieces(const std::string& data, const std::vector<std::uint32_t>& pieces) {
  MD5Context context;
  MD5Init(context);
  std::size_t at = 0;
  for (std::size_t i = 0; at < data.size(); ++i) {
    const std::uint32_t n = static_cast<std::uint32_t>(
        std::min<std::size_t>(pieces[i % pieces.size()], data.size() - at));
    MD5Update(context, data.data() + at, n);
    at += n;
  }
  return DigestToHex(MD5Final(context));
}

class Md5Test : public ::testing::Test {
 protected:
  fs::path Write(const std::string& name, const std::string& content) {
    test::WriteFile(dir_ / name, content);
    return dir_ / name;
  }
  // Appends the name to the directory in the system's form, so names passed here use "\" between
  // folders.
  std::string Digest(const std::string& name) {
    return DigestToHex(DigestFile(dir_.SystemPath() + name));
  }

  test::TempDir dir_;
};

TEST_F(Md5Test, MatchesOpenSslOnTheRfcSuiteAndAroundThePaddingBoundaries) {
  std::vector<std::string> inputs = {
      "",
      "a",
      "abc",
      "message digest",
      "abcdefghijklmnopqrstuvwxyz",
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
      "12345678901234567890123456789012345678901234567890123456789012345678901234567890"};
  // MD5 works on 64-byte blocks and adds one marker byte and an 8-byte length. So 55 bytes just
  // fill a block (55 + 1 + 8 = 64) and 56 need another; 119 and 120 are the same edge one block
  // later.
  for (const std::size_t size : {55, 56, 63, 64, 65, 119, 120, 127, 128, 129}) {
    inputs.push_back(RandomBytes(size, static_cast<unsigned>(size)));
  }
  inputs.push_back(RandomBytes(3 * 1024 * 1024 + 17, 1));

  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const std::string name = "in" + std::to_string(i);
    const std::string expected = OracleMd5(Write(name, inputs[i]));
    EXPECT_EQ(Digest(name), expected) << "size " << inputs[i].size();
    // Feeding the same bytes in uneven pieces must not change the digest.
    EXPECT_EQ(HashInPieces(inputs[i], {1, 63, 64, 65, 7, 200, 0}), expected)
        << "size " << inputs[i].size();
  }
}

// Pieces handed to the digest thread in order, many more than it holds at once;
// a stream no longer than what is digested in place, and one that goes on
// past it on the thread.
TEST_F(Md5Test, BackgroundDigestsEqualTheDigestsOfTheWhole) {
  for (const std::size_t size :
       {TBackgroundDigests::kDigestedInline, std::size_t{5 * 1024 * 1024 + 3}}) {
    const std::string data = RandomBytes(size, 7);
    TBackgroundDigests digest(true);
    for (std::size_t at = 0, i = 0; at < data.size(); ++i) {
      const std::size_t n = std::min<std::size_t>((i * 7919) % 70000 + 1, data.size() - at);
      digest.Add(data.data() + at, n);
      at += n;
    }
    const auto hex = digest.Finish();
    const std::string name = "whole" + std::to_string(size);
    EXPECT_EQ(hex.Md5, OracleMd5(Write(name, data))) << size;
    EXPECT_EQ(hex.Sha256, Sha256ToHex(Sha256File(dir_.SystemPath() + name))) << size;
  }
  EXPECT_EQ(TBackgroundDigests().Finish().Md5, kEmptyDigest);
  EXPECT_EQ(TBackgroundDigests().Finish().Sha256, "") << "only when asked for";
}

TEST_F(Md5Test, DigestToHexPrintsEveryByteAsTwoLowercaseDigits) {
  MD5Digest digest;
  // Multiples of 17 have two equal hex digits, which would hide swapped digits or a lost leading
  // zero; bytes 0 and 15 are then set to 0x0a and 0xf0 to show both.
  for (std::size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<std::uint8_t>(i * 17);
  digest[0] = 0x0a;
  digest[15] = 0xf0;
  EXPECT_EQ(DigestToHex(digest), "0a112233445566778899aabbccddeef0");
}

TEST_F(Md5Test, FinalClearsTheContext) {
  MD5Context context;
  MD5Init(context);
  MD5Update(context, "abc", 3);
  MD5Final(context);
  // All fields are zero, which is not MD5's starting state, so a finished context needs MD5Init
  // before it is used again.
  const MD5Context zero{};
  EXPECT_EQ(context.State, zero.State);
  EXPECT_EQ(context.Count, zero.Count);
  EXPECT_EQ(context.Buffer, zero.Buffer);
}

TEST_F(Md5Test, WhatCannotBeReadDigestsAsEmptyInput) {
  Write("empty", "");
  Write("plain", "content");
  fs::create_directory(dir_ / "folder");
  fs::create_symlink("nowhere", dir_ / "dangling");
  fs::create_symlink("loop", dir_ / "loop");
  // Opening a pipe for reading normally blocks until a writer comes, and here none does.
  ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);  // must not stall the open
  // "plain\\x" uses a regular file as if it were a folder, and "folder\\" ends in a separator;
  // both must give the empty digest and not an exception.
  for (const std::string name :
       {"missing", "empty", "folder", "folder\\", "dangling", "loop", "pipe", "plain\\x"}) {
    EXPECT_EQ(Digest(name), kEmptyDigest) << name;
  }
}

TEST_F(Md5Test, AFileWithoutReadPermissionDigestsAsEmptyInput) {
  // Permission bits do not stop root from reading, so the check would fail for that user.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  Write("locked", "content");
  fs::permissions(dir_ / "locked", fs::perms::none);
  EXPECT_EQ(Digest("locked"), kEmptyDigest);
}

TEST_F(Md5Test, PathsInTheSystemFormReachSubdirectories) {
  const auto path = Write("data/maps/a.dat", "map");
  EXPECT_EQ(Digest("data\\maps\\a.dat"), OracleMd5(path));
}

// True once some open descriptor of this process on path has moved past 0.
bool ReadingHasStarted(const fs::path& path) {
  for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    // If the descriptor has been closed since it was listed, the link reads as an empty path and
    // is passed over instead of throwing.
    if (fs::read_symlink(fd.path(), ec) != path) continue;
    std::ifstream info("/proc/self/fdinfo/" + fd.path().filename().string());
    std::string key;
    long long position = 0;
    // The first line of an fdinfo entry is "pos:" followed by the offset. If the entry has
    // vanished, the extraction fails and the search goes on.
    if (info >> key >> position && position > 0) return true;
  }
  return false;
}

// Returns only after the other process has finished, so the file is already short when the caller
// goes on. A failed assertion here marks the test as failed but leaves only this function.
void TruncateInAnotherProcess(const fs::path& path, off_t size) {
  const std::string sizeArgument = "--size=" + std::to_string(size);
  const std::string target = path.string();
  char* argv[] = {const_cast<char*>("truncate"), const_cast<char*>(sizeArgument.c_str()),
                  const_cast<char*>(target.c_str()), nullptr};
  pid_t child = 0;
  // posix_spawnp looks the program up in PATH and returns the error number itself instead of
  // setting errno.
  ASSERT_EQ(::posix_spawnp(&child, "truncate", nullptr, nullptr, argv, environ), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Cut short while it is hashed: an error, never a crash and never a digest of
// part of a file.
TEST_F(Md5Test, AFileTruncatedWhileHashedRaises) {
  const auto path = Write("shrinking", "");
  // Large, so that the reader is still busy when the cut comes; it stops there.
  fs::resize_file(path, std::uintmax_t{1} << 30);

  auto hashing =
      std::async(std::launch::async, [&] { return DigestFile(dir_.SystemPath() + "shrinking"); });
  bool started = false;
  // Stops as soon as the read has begun or the hashing has ended, so a very fast hash fails the
  // assertion below instead of looping for ever.
  while (!started && hashing.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    started = ReadingHasStarted(path);
  }
  ASSERT_TRUE(started) << "the file was hashed before it could be cut";
  TruncateInAnotherProcess(path, 4096);

  // The exception is thrown on the hashing thread, kept in the future and raised again here by
  // get().
  EXPECT_THROW(hashing.get(), EInOutError);
}

}  // namespace
}  // namespace tarn
