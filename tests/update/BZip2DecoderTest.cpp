#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/FileStream.h"
#include "tests/common/BZip2Data.h"
#include "tests/common/Environment.h"
#include "tests/common/PatchSet.h"
#include "tests/common/TempDir.h"
#include "update/bzip2/BZip2BlockSort.h"
#include "update/bzip2/BZip2Decoder.h"
#include "update/install/UnpackChecked.h"

namespace tarn {
namespace {

using test::BZip2Compress;

// Everything the decoder hands out, in reads of chunk bytes, up to the
// point where it declines (then declined is set, with its reason).
struct Decoded {
  std::string bytes;
  bool declined = false;
  std::optional<TDeclineReason> reason;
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
  } catch (const EBZip2Declined& declined) {
    result.declined = true;
    result.reason = declined.Reason();
  }
  return result;
}

std::string Repeated(char byte, std::size_t count) { return std::string(count, byte); }

std::string Repeated4(const std::string& piece) { return piece + piece + piece + piece; }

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
      {"a block of one piece four times over", Repeated4(test::RandomBytes(11'518)), 1, 65536},
      {"a long block of one piece twice over",
       Repeated4(test::RandomBytes(20'000)).substr(0, 40'000), 1, 65536},
  };
  for (const auto& c : cases) {
    const Decoded decoded = Decode(BZip2Compress(c.data, c.level), c.chunk);
    EXPECT_FALSE(decoded.declined) << c.name;
    EXPECT_TRUE(decoded.bytes == c.data) << c.name;
  }
}

std::string ManySelectors() {
  // Made by data/many_selectors.py: a block that declares more selectors
  // than any encoder writes, which libbz2 reads and ignores.
  return test::ReadFile(std::filesystem::path(TARN_SOURCE_DIR) /
                        "tests/update/data/many_selectors.bz2");
}

TEST(BZip2Decoder, DeclinesWhatLibbz2MustJudgeAndSaysWhy) {
  using Reason = TDeclineReason;
  const std::string good = BZip2Compress(test::CompressibleBytes(5000));
  std::string damaged = good;
  damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x10);
  std::string badChecksum = good;
  // The block's checksum follows "BZh9" and the block magic.
  badChecksum[12] = static_cast<char>(badChecksum[12] ^ 0x01);
  std::string randomised = good;
  // The flag follows the block's checksum.
  randomised[14] = static_cast<char>(randomised[14] | 0x80);
  std::string badLevel = good;
  badLevel[3] = '0';
  struct Case {
    const char* name;
    std::string data;
    std::optional<Reason> reason;  // none: any reason will do
  } const cases[] = {
      {"empty file", "", Reason::DataEndsEarly},
      {"not bzip2", "<html>404 Not Found</html>\n", Reason::NotBZip2},
      {"level 0", badLevel, Reason::BadLevel},
      {"damaged", damaged, std::nullopt},
      {"block checksum", badChecksum, Reason::BlockChecksum},
      {"randomised block", randomised, Reason::RandomisedBlock},
      {"truncated", good.substr(0, good.size() - 100), Reason::DataEndsEarly},
      {"end marker cut", good.substr(0, good.size() - 2), Reason::DataEndsEarly},
      {"trailing byte", good + "\n", Reason::DataAfterStream},
      {"second stream", good + BZip2Compress("more"), Reason::DataAfterStream},
      {"too many selectors", ManySelectors(), Reason::BadSelectorCount},
  };
  for (const auto& c : cases) {
    const Decoded decoded = Decode(c.data);
    EXPECT_TRUE(decoded.declined) << c.name;
    if (c.reason) {
      EXPECT_EQ(decoded.reason, c.reason) << c.name;
    }
  }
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

// The fallback as a run meets it, into a real file: rewound to where it began
// and cut there, so that a longer start leaves no stale tail after what
// libbz2 writes. The log says why the fast decoder declined, unless the
// switch leaves every file to libbz2 from the start.
TEST(BZip2Decoder, WhatItDeclinesLibbz2UnpacksAndTheLogSaysWhy) {
  std::string expected;
  for (int i = 0; i < 40; ++i) expected += "many selectors ";
  test::TempDir dir;
  test::UseStateFolder(dir / "state");
  test::WriteFile(dir / "a.dat.bz2", ManySelectors());
  for (const bool switchedOff : {false, true}) {
    SCOPED_TRACE(switchedOff ? "TARN_BZIP2_DECODER=libbz2" : "fast decoder first");
    if (switchedOff) test::SetVariable("TARN_BZIP2_DECODER", "libbz2");
    std::filesystem::remove(dir / "state/TarnUpdater/launcher.log");
    // What the fallback rewinds over, longer than what libbz2 writes.
    test::WriteFile(dir / "out", "head:" + std::string(switchedOff ? 0 : 100'000, '~'));
    {
      TFileStream source((dir / "a.dat.bz2").string(), TFileMode::fmOpenRead);
      TFileStream destination((dir / "out").string(), TFileMode::fmOpenReadWrite);
      destination.SetPosition(5);
      const auto digests = DecompressChecked(source, destination, 0, false, nullptr);
      EXPECT_EQ(digests.Md5, test::Md5Hex(expected));
    }
    EXPECT_TRUE(test::ReadFile(dir / "out") == "head:" + expected) << "no stale tail";
    const std::string log = test::ReadFile(dir / "state/TarnUpdater/launcher.log");
    const std::string declined = "fast bzip2 decoder declined " + (dir / "a.dat.bz2").string() +
                                 ": selector count outside 1 to 18002; unpacking it with libbz2";
    EXPECT_EQ(log.find(declined) != std::string::npos, !switchedOff) << log;
  }
  test::UnsetVariable("TARN_BZIP2_DECODER");
}

TEST(BZip2BlockSort, LinksInSeveralLoopsAreReadFromTheOriginAsOneWalk) {
  // Equal bytes link each position to itself: many loops, not one through
  // the block, as a block of one piece repeated gives. A large block is
  // walked in pieces, which do not join; the block is read from the origin
  // all the same.
  std::vector<std::uint32_t> links(100'000, 'a');
  std::vector<std::uint8_t> out;
  TBlockSortUndo undo;
  undo.Undo(links.data(), 0, static_cast<std::uint32_t>(links.size()), out);
  EXPECT_EQ(std::string(out.begin(), out.end()), std::string(links.size(), 'a'));
}

}  // namespace
}  // namespace tarn
