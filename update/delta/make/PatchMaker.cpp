#include "update/delta/make/PatchMaker.h"

#include <algorithm>
#include <bit>
#include <mutex>
#include <string>
#include <vector>

#include "platform/os/FileStream.h"
#include "platform/os/MappedFile.h"
#include "update/delta/ZstdHandles.h"
#include "update/delta/make/DifferenceSearch.h"
#include "update/delta/make/XzCompress.h"

namespace tarn {

// The highest level before the optimal parser: long matches are found over
// the whole reference by long-distance matching at any level, and the lazy
// parser gains a little on what lies between them. The optimal parser
// (levels 16 and up) loads the whole reference into its tree and, with
// long-distance matching and a reference this large, made patches both
// twenty times slower and larger here (README: "Binary patches").
const int kDefaultPatchLevel = 12;

namespace {

constexpr std::size_t kOutputChunk = 1024 * 1024;
// A larger search than this waits for any other one to end.
constexpr std::uint64_t kLargeDifferenceSearch = 64 * 1024 * 1024;
// A reference segment at most this share of its new bytes is kept without
// a search for differences. Data that moved whole patches that well, and the
// search (minutes a GiB of reference, four bytes of memory a byte) would gain
// it a few per cent at most; rebuilt programs come out far above it.
constexpr std::uint64_t kWellReferencedShare = 32;  // 1/32 of the new bytes

void Check(std::size_t result) {
  if (ZSTD_isError(result))
    throw Exception(std::string("compressor: ") + ZSTD_getErrorName(result));
}

// Just wide enough for the reference and the output together.
int WindowLogFor(std::uint64_t span) {
  const int needed = static_cast<int>(std::bit_width(std::max<std::uint64_t>(span, 1) - 1));
  return std::clamp(needed, ZSTD_WINDOWLOG_MIN, ZSTD_WINDOWLOG_MAX_64);
}

void Configure(ZSTD_CCtx* context, const PatchSegment& segment, int level) {
  Check(ZSTD_CCtx_reset(context, ZSTD_reset_session_and_parameters));
  Check(ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, level));
  Check(ZSTD_CCtx_setParameter(context, ZSTD_c_enableLongDistanceMatching, 1));
  Check(ZSTD_CCtx_setParameter(context, ZSTD_c_windowLog,
                               WindowLogFor(segment.OldLength + segment.NewLength)));
  // The whole new content is in memory: no copy into a window of its own.
  Check(ZSTD_CCtx_setParameter(context, ZSTD_c_stableInBuffer, 1));
  // The result is verified whole by its digests; a frame checksum would add
  // nothing but time.
  Check(ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, 0));
  Check(ZSTD_CCtx_setPledgedSrcSize(context, segment.NewLength));
}

// One frame.
std::vector<std::uint8_t> CompressSegment(ZSTD_CCtx* context,
                                          std::span<const std::uint8_t> reference,
                                          std::span<const std::uint8_t> content) {
  // Raw content by address, as the decoder takes it.
  if (!reference.empty()) {
    Check(ZSTD_CCtx_refPrefix_advanced(context, reference.data(), reference.size(),
                                       ZSTD_dct_rawContent));
  }
  std::vector<std::uint8_t> frame;
  ZSTD_inBuffer in{content.data(), content.size(), 0};
  for (;;) {
    const std::size_t start = frame.size();
    frame.resize(start + kOutputChunk);
    ZSTD_outBuffer out{frame.data() + start, kOutputChunk, 0};
    const std::size_t left = ZSTD_compressStream2(context, &out, &in, ZSTD_e_end);
    Check(left);
    frame.resize(start + out.pos);
    if (left == 0) return frame;
  }
}

// The head and the three streams of a difference segment.
std::vector<std::uint8_t> DifferenceSegment(std::span<const std::uint8_t> reference,
                                            std::span<const std::uint8_t> content) {
  std::vector<std::uint8_t> streams[3];
  {
    // One large search at a time: each holds four bytes a byte of its
    // reference, and the publisher makes many patches at once.
    std::unique_lock<std::mutex> oneLarge;
    if (reference.size() > kLargeDifferenceSearch) {
      static std::mutex largeSearch;
      oneLarge = std::unique_lock(largeSearch);
    }
    const DifferenceStreams found = FindDifferences(reference, content);
    streams[0] = CompressXz(found.Control);
    streams[1] = CompressXz(found.Differences);
    streams[2] = CompressXz(found.Extras);
  }
  const std::string head =
      FormatDifferenceHead({streams[0].size(), streams[1].size(), streams[2].size()});
  std::vector<std::uint8_t> segment(head.begin(), head.end());
  for (const auto& stream : streams) segment.insert(segment.end(), stream.begin(), stream.end());
  return segment;
}

using Kind = PatchOptions::Kind;

bool CanTryDifferences(const PatchSegment& segment) {
  return CanFindDifferences() && segment.OldLength > 0 &&
         segment.OldLength <= kLargestDifferenceReference;
}

bool TriesDifferences(Kind kind, const PatchSegment& segment, std::uint64_t referenceSize) {
  if (kind == Kind::kReference || !CanTryDifferences(segment)) return false;
  return kind == Kind::kDifference || referenceSize * kWellReferencedShare > segment.NewLength;
}

}  // namespace

std::vector<PatchSegment> PlanSegments(std::uint64_t oldSize, std::uint64_t newSize,
                                       std::uint64_t span) {
  if (newSize == 0) return {};
  if (oldSize <= span && newSize <= span - oldSize) {
    return {{SegmentMethod::kReference, 0, oldSize, newSize, 0}};
  }
  const std::uint64_t piece = std::max<std::uint64_t>(span / 2, 1);
  const std::uint64_t count = (newSize + piece - 1) / piece;
  std::vector<PatchSegment> segments;
  segments.reserve(static_cast<std::size_t>(count));
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t begin = newSize / count * i + std::min(i, newSize % count);
    const std::uint64_t length = newSize / count + (i < newSize % count ? 1 : 0);
    const std::uint64_t oldLength = std::min(oldSize, span - length);
    const double middle = (static_cast<double>(begin) + static_cast<double>(length) / 2) /
                          static_cast<double>(newSize) * static_cast<double>(oldSize);
    const auto start =
        static_cast<std::uint64_t>(std::max(0.0, middle - static_cast<double>(oldLength) / 2));
    segments.push_back(
        {SegmentMethod::kReference, std::min(start, oldSize - oldLength), oldLength, length, 0});
  }
  return segments;
}

std::uint64_t MakePatch(std::span<const std::uint8_t> oldBytes,
                        std::span<const std::uint8_t> newBytes, TStream& patch,
                        const PatchOptions& options) {
  PatchHeader header{oldBytes.size(), newBytes.size(),
                     PlanSegments(oldBytes.size(), newBytes.size(), options.SegmentSpan)};
  // Written twice: first to make room, then with the kinds and lengths.
  std::string text = FormatPatchHeader(header);
  patch.WriteBuffer(text.data(), text.size());
  const ZstdCompressor context(ZSTD_createCCtx());
  if (!context) throw std::bad_alloc();
  const int level = options.Level != 0 ? options.Level : kDefaultPatchLevel;
  std::uint64_t newOffset = 0;
  for (PatchSegment& segment : header.Segments) {
    const auto reference = oldBytes.subspan(segment.OldOffset, segment.OldLength);
    const auto content = newBytes.subspan(newOffset, segment.NewLength);
    std::vector<std::uint8_t> bytes;
    segment.Method = SegmentMethod::kReference;
    if (options.Segments != Kind::kDifference || !CanTryDifferences(segment)) {
      Configure(context.get(), segment, level);
      bytes = CompressSegment(context.get(), reference, content);
    }
    if (TriesDifferences(options.Segments, segment, bytes.size())) {
      // Whichever is smaller: differences win on rebuilt programs, whose
      // addresses move all over the file; the reference wins on data that
      // moved whole.
      std::vector<std::uint8_t> difference = DifferenceSegment(reference, content);
      if (bytes.empty() || difference.size() < bytes.size()) {
        bytes = std::move(difference);
        segment.Method = SegmentMethod::kDifference;
      }
    }
    patch.WriteBuffer(bytes.data(), bytes.size());
    segment.CompressedLength = bytes.size();
    newOffset += segment.NewLength;
  }
  const std::int64_t size = patch.Position();
  text = FormatPatchHeader(header);
  patch.SetPosition(0);
  patch.WriteBuffer(text.data(), text.size());
  return static_cast<std::uint64_t>(size);
}

std::uint64_t MakePatchFile(std::string_view oldPath, std::string_view newPath,
                            std::string_view patchPath, const PatchOptions& options) {
  const TMappedFile old = TMappedFile::MapForReading(oldPath);
  const TMappedFile updated = TMappedFile::MapForReading(newPath);
  TFileStream patch(patchPath, TFileMode::fmCreate);
  const std::uint64_t size =
      MakePatch({old.Data(), old.Size()}, {updated.Data(), updated.Size()}, patch, options);
  patch.Close();
  return size;
}

}  // namespace tarn
