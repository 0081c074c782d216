/*
 * Exercises TBZDecompressionStream over real files: reading to the end, truncated and overlong
 * sources, seeking, refused operations and an internal libbz2 failure. A test compresses known
 * bytes, has the fixture write them to a temporary file, and builds the stream on the opened file.
 * What comes out is compared with the original bytes, and errors are matched by type and mostly by
 * message too. The stream reads from the fixture's file object by reference, so a stream must be
 * finished with before the fixture opens its next source.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/FileStream.h"
#include "tests/common/BZip2Data.h"
#include "tests/common/TempDir.h"
#include "update/bzip2/BZip2Stream.h"

namespace tarn {
namespace {

using test::BZip2Compress;

// A decompression stream over a real file holding prefix + compressed.
struct StreamFixture : ::testing::Test {
  test::TempDir dir;
  std::optional<TFileStream> file;

  // The file is left standing just past the prefix, so a stream built on it meets compressed data
  // first. The reference lasts until the next call, because emplace destroys the previous
  // TFileStream; the loops below therefore declare their stream inside the body.
  TFileStream& OpenSource(const std::string& compressed, const std::string& prefix = "") {
    test::WriteFile(dir / "data.bz2", prefix + compressed);
    file.emplace((dir / "data.bz2").string(), TFileMode::fmOpenRead);
    file->Seek(static_cast<std::int64_t>(prefix.size()), TSeekOrigin::soBeginning);
    return *file;
  }

  // Takes short reads as they come and stops at the first read of zero bytes, so it returns
  // normally for a truncated source too.
  static std::string ReadAll(TStream& stream, std::size_t chunk) {
    std::string out;
    std::vector<char> buffer(chunk);
    while (std::size_t got = stream.Read(buffer.data(), chunk)) out.append(buffer.data(), got);
    return out;
  }

  // Makes a single Read and shrinks the result to what it returned. Comparing with a full-length
  // string thus also checks that one call fills the request.
  static std::string ReadSome(TStream& stream, std::size_t count) {
    std::string out(count, '\0');
    out.resize(stream.Read(out.data(), count));
    return out;
  }
};

struct RoundTrip {
  const char* name;
  std::string data;
  int level;
  std::size_t chunk;
};

TEST_F(StreamFixture, RoundTripsAroundTheInputBufferSize) {
  // The random sizes sit just below, at and above 65536, and random data hardly shrinks, so the
  // compressed source has about the same length. Odd chunks make reads end away from buffer edges:
  // 200,000 bytes in pieces of 4093 are 48 full reads and a last one of 3536.
  const RoundTrip cases[] = {
      {"empty", "", 9, 65536},
      {"one byte", "x", 9, 65536},
      {"random 65535", test::RandomBytes(65535), 9, 65536},
      {"random 65536", test::RandomBytes(65536), 9, 65536},
      {"random 65537", test::RandomBytes(65537), 9, 1000},
      {"random 3 x 65536 + 5", test::RandomBytes(3 * 65536 + 5), 9, 65536},
      {"text over several blocks", test::CompressibleBytes(1'300'000), 1, 65536},
      {"text read in odd pieces", test::CompressibleBytes(200'000), 9, 4093},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TBZDecompressionStream stream(OpenSource(BZip2Compress(c.data, c.level)));
    std::vector<TStream*> senders;
    stream.OnProgress = [&](TStream* sender) { senders.push_back(sender); };

    EXPECT_EQ(ReadAll(stream, c.chunk), c.data);
    EXPECT_TRUE(stream.EndOfStreamReached());
    EXPECT_EQ(stream.Position(), static_cast<std::int64_t>(c.data.size()));
    EXPECT_EQ(ReadSome(stream, 10), "") << "stays at the end";
    // Each also holds for an empty list, so the next check is needed to prove that progress was
    // reported, even for empty data.
    EXPECT_THAT(senders, ::testing::Each(&stream));
    EXPECT_FALSE(senders.empty());
  }
}

TEST_F(StreamFixture, ReadPastTheEndReturnsTheRemainderThenZero) {
  const std::string data = test::CompressibleBytes(1000);
  TBZDecompressionStream stream(OpenSource(BZip2Compress(data)));
  EXPECT_EQ(ReadSome(stream, 600), data.substr(0, 600));
  // Only 400 of the 1000 bytes are left, so this read comes back short without an error.
  EXPECT_EQ(ReadSome(stream, 600), data.substr(600));
  EXPECT_EQ(ReadSome(stream, 600), "");
  EXPECT_EQ(ReadSome(stream, 600), "");
}

TEST_F(StreamFixture, TruncatedSourceEndsWithoutErrorAndWithoutTheEndMarker) {
  const std::string data = test::RandomBytes(300'000);
  const std::string compressed = BZip2Compress(data, 1);
  // A bzip2 stream ends in a marker and checksum of 10 bytes plus bit padding, so losing 20 bytes
  // also cuts into the last block. A block can be decoded only when complete; at level 1 blocks
  // hold at most 100,000 bytes, so the data has earlier blocks that still come out.
  TBZDecompressionStream stream(OpenSource(compressed.substr(0, compressed.size() - 20)));
  const std::string out = ReadAll(stream, 65536);
  EXPECT_LT(out.size(), data.size());
  EXPECT_EQ(out, data.substr(0, out.size()));
  EXPECT_FALSE(stream.EndOfStreamReached());
  EXPECT_EQ(ReadSome(stream, 10), "");
}

TEST_F(StreamFixture, BytesAfterTheStreamRaiseOnTheReadThatMeetsThem) {
  const std::string data = test::CompressibleBytes(1000);
  // The second tail is a valid bzip2 stream of its own: even that is not read on as a
  // continuation.
  for (const std::string& tail : {std::string("\n"), BZip2Compress("second")}) {
    TBZDecompressionStream stream(OpenSource(BZip2Compress(data) + tail));
    EXPECT_EQ(ReadSome(stream, 500), data.substr(0, 500));
    char buffer[65536];
    try {
      // Only 500 bytes of data remain and far more are asked for, so this read must run past the
      // stream's end into the tail. The read before it stopped short of the end and succeeds. In
      // libbz2, -1 is BZ_SEQUENCE_ERROR.
      stream.Read(buffer, sizeof buffer);
      ADD_FAILURE() << "no error";
    } catch (const EBZCompressionError& e) {
      EXPECT_EQ(e.Message(), "error -1");
    }
  }
}

TEST_F(StreamFixture, StartsWhereTheSourceStoodAndFollowsItWhenOthersMoveIt) {
  const std::string data = test::RandomBytes(200'000);
  TFileStream& source = OpenSource(BZip2Compress(data), "prefix");
  TBZDecompressionStream stream(source);
  EXPECT_EQ(ReadSome(stream, 70'000), data.substr(0, 70'000));
  // Puts the source back on the prefix between two reads. The stream still needs more input after
  // its first 70,000 bytes, so it must return to its own place in the source instead of reading
  // from wherever the file stands.
  source.Seek(0, TSeekOrigin::soBeginning);
  EXPECT_EQ(ReadAll(stream, 65536), data.substr(70'000));
}

// After 1000 bytes were read from 20000: where each move lands, or "" when it
// must raise "Invalid stream operation".
struct SeekCase {
  const char* name;
  std::int64_t offset;
  TSeekOrigin origin;
  // Without a value the move must raise, and the position must still be 1000 afterwards.
  std::optional<std::int64_t> landsAt;
};

TEST_F(StreamFixture, SeekMovesOnlyForwardOrBackToTheStart) {
  const std::string data = test::RandomBytes(20'000);
  const std::string compressed = BZip2Compress(data);
  // From position 1000, an absolute target must be 0 or greater than 1000. The current position
  // itself is refused from the beginning, while offset 0 from soCurrent is accepted as a query.
  // Moves relative to the end are refused whatever the offset.
  const SeekCase cases[] = {
      {"position query", 0, TSeekOrigin::soCurrent, 1000},
      {"forward from current", 500, TSeekOrigin::soCurrent, 1500},
      {"forward over whole skip blocks", 8192, TSeekOrigin::soCurrent, 9192},
      {"forward over blocks and a rest", 5000, TSeekOrigin::soCurrent, 6000},
      {"forward from the beginning", 1500, TSeekOrigin::soBeginning, 1500},
      {"rewind", 0, TSeekOrigin::soBeginning, 0},
      {"back from current", -1, TSeekOrigin::soCurrent, std::nullopt},
      {"to the current position from the beginning", 1000, TSeekOrigin::soBeginning, std::nullopt},
      {"backwards from the beginning", 999, TSeekOrigin::soBeginning, std::nullopt},
      {"negative from the beginning", -5, TSeekOrigin::soBeginning, std::nullopt},
      {"from the end", 0, TSeekOrigin::soEnd, std::nullopt},
      {"back from the end", -10, TSeekOrigin::soEnd, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TBZDecompressionStream stream(OpenSource(compressed));
    ASSERT_EQ(ReadSome(stream, 1000), data.substr(0, 1000));
    if (c.landsAt) {
      EXPECT_EQ(stream.Seek(c.offset, c.origin), *c.landsAt);
      // Reading on proves that the data moved along with the reported position.
      EXPECT_EQ(ReadSome(stream, 100), data.substr(static_cast<std::size_t>(*c.landsAt), 100));
    } else {
      try {
        stream.Seek(c.offset, c.origin);
        ADD_FAILURE() << "no error";
      } catch (const EBZDecompressionError& e) {
        EXPECT_EQ(e.Message(), "Invalid stream operation");
      }
      EXPECT_EQ(stream.Position(), 1000);
    }
  }
}

TEST_F(StreamFixture, RewindRestartsFromTheStartOfTheSourceEvenAfterTheEnd) {
  const std::string data = test::CompressibleBytes(100'000);
  TBZDecompressionStream stream(OpenSource(BZip2Compress(data)));
  EXPECT_EQ(ReadAll(stream, 65536), data);
  EXPECT_EQ(stream.Seek(0, TSeekOrigin::soBeginning), 0);
  // Rewinding must also clear the end marker; otherwise the second pass could not deliver the data
  // again.
  EXPECT_FALSE(stream.EndOfStreamReached());
  EXPECT_EQ(ReadAll(stream, 65536), data);
  EXPECT_TRUE(stream.EndOfStreamReached());
}

TEST_F(StreamFixture, SizeQueryAndSkippingPastTheEndRaise) {
  TBZDecompressionStream stream(OpenSource(BZip2Compress(test::RandomBytes(5000))));
  EXPECT_THROW(stream.Size(), EBZDecompressionError);
  // One byte more than the 5000 there are. The direction is allowed, so the failure comes from
  // running out of data and has another type than a refused move.
  EXPECT_THROW(stream.Seek(5001, TSeekOrigin::soBeginning), EReadError);
}

TEST_F(StreamFixture, WriteAlwaysRaises) {
  TBZDecompressionStream stream(OpenSource(BZip2Compress("abc")));
  // Even an empty write is refused.
  for (std::size_t count : {0, 3}) {
    try {
      stream.Write("abc", count);
      ADD_FAILURE() << "no error for " << count;
    } catch (const EBZDecompressionError& e) {
      EXPECT_EQ(e.Message(), "Invalid stream operation");
    }
  }
}

// Reaches the decompressor's private state to make it inconsistent.
class DamagedDecompressor : public TBZDecompressionStream {
 public:
  using TBZDecompressionStream::TBZDecompressionStream;
  // libbz2's DState begins with the owning bz_stream pointer and the state
  // number; a number past every known state is an internal failure (4001).
  void Damage() {
    // The number lies right behind the pointer, at offset 8 on a 64-bit build. The pointer must
    // stay intact, because libbz2 compares it with the caller's stream first and would return a
    // parameter error before looking at the state. This depends on the library's private layout.
    auto* state = static_cast<char*>(BZRec.state);
    *reinterpret_cast<int*>(state + sizeof(bz_stream*)) = 1000;
  }
};

TEST_F(StreamFixture, LibraryInternalFailureRaisesInsteadOfEndingTheProcess) {
  DamagedDecompressor stream(OpenSource(BZip2Compress("abc")));
  stream.Damage();
  char buffer[16];
  // An ordinary result code would arrive as EBZCompressionError. Its handler stands first, so that
  // the more general one cannot take it and hide the difference.
  try {
    stream.Read(buffer, sizeof buffer);
    ADD_FAILURE() << "no error";
  } catch (const EBZCompressionError&) {
    ADD_FAILURE() << "the library's result, not its internal-error hook";
  } catch (const EBZip2Error& e) {
    EXPECT_EQ(e.Message(), "Compression Error 4001");
  }
}

}  // namespace
}  // namespace tarn
