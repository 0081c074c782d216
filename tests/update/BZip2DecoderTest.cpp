#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/FileStream.h"
#include "tests/common/BZip2Data.h"
#include "tests/common/TempDir.h"
#include "update/bzip2/BZip2BlockSort.h"
#include "update/bzip2/BZip2Decoder.h"
#include "update/install/UnpackChecked.h"

namespace tarn {
namespace {

using test::BZip2Compress;

// Everything the decoder hands out, in reads of chunk bytes, up to the
// point where it declines (then declined is set).
struct Decoded {
  std::string bytes;
  bool declined = false;
};

Decoded Decode(const std::string& compressed, std::size_t chunk = 65536) {
  test::TempDir dir;
  test::WriteFile(dir / "data.bz2", compressed);
  TFileStream source((dir / "data.bz2").string(), TFileMode::fmOpenRead);
  TBZip2Decoder decoder(source, nullptr);
  Decoded result;
  std::vector<char> buffer(chunk);
  try {
    while (std::size_t got = decoder.Read(buffer.data(), chunk)) {
      result.bytes.append(buffer.data(), got);
    }
  } catch (const EBZip2Declined&) {
    result.declined = true;
  }
  return result;
}

std::string Repeated(char byte, std::size_t count) { return std::string(count, byte); }

TEST(BZip2Decoder, UnpacksWhatLibbz2Packs) {
  std::string allBytes;
  for (int i = 0; i < 256 * 3; ++i) allBytes += static_cast<char>(i % 256);
  // Runs around the four equal bytes and their count, and zero runs long
  // enough to need many run symbols.
  const std::string runs = "ab" + Repeated('x', 4) + "y" + Repeated('z', 5) + Repeated('q', 259) +
                           Repeated('r', 260) + Repeated('s', 1000) + "t" + Repeated('u', 3);
  struct Case {
    const char* name;
    std::string data;
    int level;
    std::size_t chunk;
  } const cases[] = {
      {"empty", "", 9, 65536},
      {"one byte", "x", 9, 65536},
      {"every byte value", allBytes, 9, 7},
      {"runs", runs, 9, 1},
      {"ending on four equal bytes", "abc" + Repeated('d', 4), 9, 65536},
      {"one long run", Repeated('\0', 3'000'000), 1, 65536},
      {"random, several blocks", test::RandomBytes(250'000), 1, 4096},
      {"text, several blocks", test::CompressibleBytes(1'300'000), 1, 65536},
      {"text, largest blocks", test::CompressibleBytes(2'000'000, 7), 9, 100'000},
  };
  for (const auto& c : cases) {
    const Decoded decoded = Decode(BZip2Compress(c.data, c.level), c.chunk);
    EXPECT_FALSE(decoded.declined) << c.name;
    EXPECT_TRUE(decoded.bytes == c.data) << c.name;
  }
}

TEST(BZip2Decoder, DeclinesWhatLibbz2MustJudge) {
  const std::string good = BZip2Compress(test::CompressibleBytes(5000));
  std::string damaged = good;
  damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x10);
  std::string randomised = good;
  // The flag follows "BZh9", the block magic and the block's checksum.
  randomised[14] = static_cast<char>(randomised[14] | 0x80);
  std::string badLevel = good;
  badLevel[3] = '0';
  struct Case {
    const char* name;
    std::string data;
  } const cases[] = {
      {"empty file", ""},
      {"not bzip2", "<html>404 Not Found</html>\n"},
      {"level 0", badLevel},
      {"damaged", damaged},
      {"randomised block", randomised},
      {"truncated", good.substr(0, good.size() - 100)},
      {"end marker cut", good.substr(0, good.size() - 2)},
      {"trailing byte", good + "\n"},
      {"second stream", good + BZip2Compress("more")},
  };
  for (const auto& c : cases) EXPECT_TRUE(Decode(c.data).declined) << c.name;
}

TEST(BZip2Decoder, HandsOutNothingOfADamagedBlock) {
  // Level 1 blocks hold 100,000 bytes; random data keeps them large.
  const std::string data = test::RandomBytes(150'000);
  std::string compressed = BZip2Compress(data, 1);
  const std::size_t inSecondBlock = compressed.size() - 1000;
  compressed[inSecondBlock] = static_cast<char>(compressed[inSecondBlock] ^ 0x01);
  const Decoded decoded = Decode(compressed, 4096);
  EXPECT_TRUE(decoded.declined);
  ASSERT_GT(decoded.bytes.size(), 0U);
  ASSERT_LT(decoded.bytes.size(), data.size());
  EXPECT_TRUE(std::string_view(data).substr(0, decoded.bytes.size()) == decoded.bytes);
}

TEST(BZip2Decoder, WhatItDeclinesLibbz2StillUnpacks) {
  // Made by data/many_selectors.py: a block that declares more selectors
  // than any encoder writes, which libbz2 reads and ignores.
  const std::filesystem::path fixture =
      std::filesystem::path(TARN_SOURCE_DIR) / "tests/update/data/many_selectors.bz2";
  ASSERT_TRUE(Decode(test::ReadFile(fixture)).declined);

  test::TempDir dir;
  TFileStream source(fixture.string(), TFileMode::fmOpenRead);
  {
    TFileStream destination((dir / "out").string(), TFileMode::fmCreate);
    DecompressChecked(source, destination, 0, false, nullptr);
  }
  std::string expected;
  for (int i = 0; i < 40; ++i) expected += "many selectors ";
  EXPECT_EQ(test::ReadFile(dir / "out"), expected);
}

TEST(BZip2BlockSort, DeclinesLinksThatLoopShortOfTheBlock) {
  // Equal bytes link each position to itself: many loops, not one through
  // the block. A large block is walked in pieces, which notice it.
  std::vector<std::uint32_t> links(100'000, 'a');
  std::vector<std::uint8_t> out;
  TBlockSortUndo undo;
  EXPECT_THROW(undo.Undo(links.data(), 0, static_cast<std::uint32_t>(links.size()), out),
               EBZip2Declined);
}

}  // namespace
}  // namespace tarn
