#include "update/delta/make/PatchMaker.h"

#include <algorithm>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/FileStream.h"
#include "platform/os/MappedFile.h"
#include "update/delta/ZstdHandles.h"
#include "update/delta/make/CompressorSettings.h"
#include "update/delta/make/CopySearch.h"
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
// A reference segment at most this share of its new bytes is not searched
// for differences, only tried as copies. Data that moved whole patches that
// well, and the search (minutes a GiB of reference, four bytes of memory a
// byte) would gain it a few per cent at most; rebuilt programs come out far
// above it.
constexpr std::uint64_t kWellReferencedShare = 32;  // 1/32 of the new bytes

// One frame.
std::vector<std::uint8_t> CompressSegment(ZSTD_CCtx* context,
                                          std::span<const std::uint8_t> reference,
                                          std::span<const std::uint8_t> content) {
  // Raw content by address, as the decoder takes it.
  if (!reference.empty()) {
    CheckCompressor(ZSTD_CCtx_refPrefix_advanced(context, reference.data(), reference.size(),
                                                 ZSTD_dct_rawContent));
  }
  std::vector<std::uint8_t> frame;
  ZSTD_inBuffer in{content.data(), content.size(), 0};
  for (;;) {
    const std::size_t start = frame.size();
    frame.resize(start + kOutputChunk);
    ZSTD_outBuffer out{frame.data() + start, kOutputChunk, 0};
    const std::size_t left = ZSTD_compressStream2(context, &out, &in, ZSTD_e_end);
    CheckCompressor(left);
    frame.resize(start + out.pos);
    if (left == 0) return frame;
  }
}

// A head of stream lengths and the streams after it.
std::vector<std::uint8_t> Joined(const std::string& head,
                                 std::initializer_list<const std::vector<std::uint8_t>*> streams) {
  std::vector<std::uint8_t> segment(head.begin(), head.end());
  for (const auto* stream : streams) segment.insert(segment.end(), stream->begin(), stream->end());
  return segment;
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
  return Joined(FormatDifferenceHead({streams[0].size(), streams[1].size(), streams[2].size()}),
                {&streams[0], &streams[1], &streams[2]});
}

// The head and the two streams of a copies segment; empty where no copies
// could be found.
std::vector<std::uint8_t> CopiesSegment(std::span<const std::uint8_t> reference,
                                        std::span<const std::uint8_t> content, int level) {
  const std::optional<CopyStreams> found = FindCopies(reference, content, level);
  if (!found) return {};
  const std::vector<std::uint8_t> control = CompressXz(found->Control);
  const std::vector<std::uint8_t> literals = CompressXz(found->Literals);
  return Joined(FormatCopiesHead({control.size(), literals.size()}), {&control, &literals});
}

using Kind = PatchOptions::Kind;

bool CanTryDifferences(const PatchSegment& segment) {
  return CanFindDifferences() && segment.OldLength > 0 &&
         segment.OldLength <= kLargestDifferenceReference;
}

// Whether a reference frame of referenceSize bytes (0: none made) leaves the
// segment to the other kinds: data that moved whole patches well by
// reference, and better still as copies; rebuilt programs do not, and are
// searched for differences.
bool WellReferenced(std::uint64_t referenceSize, const PatchSegment& segment) {
  return referenceSize * kWellReferencedShare <= segment.NewLength;
}

// Makes one segment's bytes in the kind options ask for, or the smallest of
// the kinds worth trying, and sets its method.
std::vector<std::uint8_t> MakeSegment(ZSTD_CCtx* context, PatchSegment& segment,
                                      std::span<const std::uint8_t> reference,
                                      std::span<const std::uint8_t> content,
                                      const PatchOptions& options, int level) {
  const Kind kind = options.Segments;
  if (kind == Kind::kDifference && CanTryDifferences(segment)) {
    segment.Method = SegmentMethod::kDifference;
    return DifferenceSegment(reference, content);
  }
  std::vector<std::uint8_t> copies;
  if (kind == Kind::kCopies) copies = CopiesSegment(reference, content, level);
  if (!copies.empty()) {
    segment.Method = SegmentMethod::kCopies;
    return copies;
  }
  ConfigureCompressor(context, segment.OldLength + segment.NewLength, segment.NewLength, level);
  std::vector<std::uint8_t> bytes = CompressSegment(context, reference, content);
  segment.Method = SegmentMethod::kReference;
  if (kind != Kind::kSmaller) return bytes;
  std::vector<std::uint8_t> other;
  SegmentMethod otherMethod = SegmentMethod::kCopies;
  if (WellReferenced(bytes.size(), segment)) {
    other = CopiesSegment(reference, content, level);
  } else if (CanTryDifferences(segment)) {
    // Differences win on rebuilt programs, whose addresses move all over
    // the file.
    other = DifferenceSegment(reference, content);
    otherMethod = SegmentMethod::kDifference;
  }
  if (other.empty() || other.size() >= bytes.size()) return bytes;
  segment.Method = otherMethod;
  return other;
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
    const std::vector<std::uint8_t> bytes =
        MakeSegment(context.get(), segment, reference, content, options, level);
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
