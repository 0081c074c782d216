/*
 * Compares the launcher's file digest with the one the openssl command prints, at sizes around 256
 * KiB, and pins down what comes back for paths that hold no regular file. The oracle opens the
 * file by its native path while the function under test gets the string built on SystemPath, so
 * both must lead to the same bytes. The last test checks the hex form separately and touches no
 * file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "support/Sha256File.h"
#include "tests/common/BZip2Data.h"
#include "tests/common/TempDir.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

constexpr const char* kEmptySha256 =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// The digest as OpenSSL's command computes it.
std::string OracleSha256(const fs::path& path) {
  // With -r the digest comes first on the line, before the file name, so the first 64 characters
  // are all that is needed.
  const std::string command = "openssl dgst -sha256 -r '" + path.string() + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run openssl");
  // One byte more than the 64 digits: the zero it starts with stays in place and ends the string
  // that is returned.
  char line[65] = {};
  const std::size_t got = std::fread(line, 1, 64, pipe);
  // pclose stands first in the condition so that the child is reaped even when the read fell
  // short.
  if (::pclose(pipe) != 0 || got != 64) throw std::runtime_error("openssl dgst failed");
  return line;
}

// Sizes around the read chunk, so that the last piece is short, full or one
// byte over.
TEST(Sha256File, MatchesOpenSslForFilesOfEverySize) {
  test::TempDir dir;
  // The last size is 786433 bytes: three whole pieces of 256 KiB and one byte over.
  for (const std::size_t size : {std::size_t{0}, std::size_t{3}, std::size_t{256 * 1024 - 1},
                                 std::size_t{256 * 1024}, std::size_t{3 * 256 * 1024 + 1}}) {
    SCOPED_TRACE(size);
    const fs::path file = dir / ("f" + std::to_string(size));
    test::WriteFile(file, test::RandomBytes(size, static_cast<std::uint32_t>(size)));
    const std::string system = dir.SystemPath() + file.filename().string();
    const std::string expected = OracleSha256(file);
    EXPECT_EQ(Sha256ToHex(Sha256File(system)), expected);
  }
}

// A missing path, a folder and a pipe give the same digest as no bytes at all, so the digest alone
// does not tell them from an empty file.
TEST(Sha256File, WhatIsNoRegularFileDigestsAsEmpty) {
  test::TempDir dir;
  fs::create_directories(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  // Opening a pipe without a writer for reading blocks by default, so a digest that did so would
  // hang here instead of failing.
  for (const char* name : {"missing", "folder", "pipe"}) {
    EXPECT_EQ(Sha256ToHex(Sha256File(dir.SystemPath() + name)), kEmptySha256) << name;
  }
}

TEST(Sha256File, RecognisesTheListsDigestForm) {
  EXPECT_TRUE(IsSha256Hex(kEmptySha256));
  const std::string upper = "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855";
  // Refused in turn: capital digits, 63 digits, 65 digits, and the right length with a letter that
  // is no hex digit.
  for (const std::string& text : {upper, std::string(kEmptySha256).substr(1),
                                  std::string(kEmptySha256) + "0", std::string(63, 'a') + "g"}) {
    EXPECT_FALSE(IsSha256Hex(text)) << text;
  }
}

}  // namespace
}  // namespace tarn
