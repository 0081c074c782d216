/*
 * Writes the head of a patch as bytes and reads it back, refusing one whose numbers do not add up.
 * Both directions rely on the same field order and widths, so a change to a Format function needs
 * the same change in its Read function. ReadPatchHeader takes the fixed fields, then the segment
 * table, and passes each row through CheckSegment before adding it to the running totals. The two
 * stream heads share ReadStreamLengths, which relies on a segment being no shorter than its head,
 * as CheckSegment ensures.
 */
#include "update/delta/PatchFormat.h"

#include <array>
#include <initializer_list>

namespace tarn {
namespace {

// The fixed fields take 32 bytes and a row of the table 36, so two segments give a header of 32 +
// 72 = 104 bytes.
constexpr std::uint64_t kFixedSize = 8 + 4 + 4 + 8 + 8;
constexpr std::uint64_t kSegmentSize = 4 + 4 * 8;

// Lowest byte first, whatever the machine's own order; bits above the given width are dropped.
// 0x1234 in 4 bytes becomes 34 12 00 00.
void PutNumber(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// Reads little-endian numbers from a stream that must hold them.
class HeaderReader {
 public:
  explicit HeaderReader(TStream& stream) : stream_(stream) {}

  // bytes is at most 8, the size of raw. The loop starts from the last byte read, the highest, so
  // 34 12 gives 0x12 and then 0x1234.
  std::uint64_t Number(int bytes) {
    std::array<std::uint8_t, 8> raw{};
    stream_.ReadBuffer(raw.data(), static_cast<std::size_t>(bytes));
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | raw[static_cast<std::size_t>(i)];
    return value;
  }

  std::string Text(std::size_t size) {
    std::string text(size, '\0');
    stream_.ReadBuffer(text.data(), size);
    return text;
  }

 private:
  TStream& stream_;
};

std::string Segment(std::size_t index) { return "patch segment " + std::to_string(index + 1); }

// A head of stream lengths, which with the head itself fill the segment.
void ReadStreamLengths(TStream& patch, std::uint64_t segmentLength, const std::string& segmentName,
                       std::initializer_list<std::uint64_t*> lengths) {
  HeaderReader reader(patch);
  std::uint64_t left = segmentLength - 8 * lengths.size();
  for (std::uint64_t* length : lengths) {
    *length = reader.Number(8);
    // Compared with what is left instead of summed, so huge lengths cannot overflow a total. A
    // difference segment of 100 bytes leaves 76 after its head: 10, 50 and 16 pass, while 10 and
    // 70 stop at the second, as only 66 remain.
    if (*length > left) throw EDamagedPatch("patch " + segmentName + ": streams longer than it");
    left -= *length;
  }
  if (left != 0) throw EDamagedPatch("patch " + segmentName + ": bytes after its streams");
}

// The least bytes a segment of this method can have; 0 for an unknown one.
std::uint64_t SmallestSegment(SegmentMethod method) {
  // The method is cast straight from the file, so it can hold a value outside the enum; that
  // matches no case and reaches the 0 below.
  switch (method) {
    case SegmentMethod::kReference:
      return 1;
    case SegmentMethod::kDifference:
      return kDifferenceHeadSize;
    case SegmentMethod::kCopies:
      return kCopiesHeadSize;
  }
  return 0;
}

void CheckSegment(const PatchSegment& segment, std::size_t index, std::uint64_t oldSize) {
  const std::uint64_t smallest = SmallestSegment(segment.Method);
  if (smallest == 0) throw EDamagedPatch(Segment(index) + " is of an unknown kind");
  // The offset is tested first so that the subtraction cannot wrap. With an old file of 100 bytes,
  // offset 90 and length 20 fail because only 10 bytes follow.
  if (segment.OldOffset > oldSize || segment.OldLength > oldSize - segment.OldOffset) {
    throw EDamagedPatch(Segment(index) + " refers past the end of the old file");
  }
  if (segment.OldLength > kLargestPatchWindow ||
      segment.NewLength > kLargestPatchWindow - segment.OldLength) {
    throw EDamagedPatch(Segment(index) + " spans more than the largest window");
  }
  // OldLength may be 0, for a segment made without a reference, but one that makes nothing or
  // holds nothing is refused.
  if (segment.NewLength == 0 || segment.CompressedLength == 0) {
    throw EDamagedPatch(Segment(index) + " is empty");
  }
  if (segment.CompressedLength < smallest) {
    throw EDamagedPatch(Segment(index) + " is shorter than its head");
  }
}

}  // namespace

std::uint64_t PatchHeaderSize(std::size_t segmentCount) {
  return kFixedSize + kSegmentSize * segmentCount;
}

std::string FormatPatchHeader(const PatchHeader& header) {
  std::string out(kPatchMagic);
  PutNumber(out, kPatchVersion, 4);
  PutNumber(out, header.Segments.size(), 4);
  PutNumber(out, header.OldSize, 8);
  PutNumber(out, header.NewSize, 8);
  for (const PatchSegment& s : header.Segments) {
    PutNumber(out, static_cast<std::uint32_t>(s.Method), 4);
    for (const std::uint64_t value : {s.OldOffset, s.OldLength, s.NewLength, s.CompressedLength}) {
      PutNumber(out, value, 8);
    }
  }
  return out;
}

PatchHeader ReadPatchHeader(TStream& patch, std::uint64_t patchSize, std::uint64_t oldSize) {
  if (patchSize < kFixedSize) throw EDamagedPatch("patch shorter than its header");
  HeaderReader reader(patch);
  if (reader.Text(kPatchMagic.size()) != kPatchMagic) throw EDamagedPatch("not a patch");
  if (const auto version = reader.Number(4); version != kPatchVersion) {
    throw EDamagedPatch("patch format version " + std::to_string(version) + " is unknown");
  }
  const std::uint64_t count = reader.Number(4);
  // Dividing avoids an overflowing product, and testing before the resize below bounds the table's
  // memory by the patch's size. A patch of 100 bytes has room for (100 - 32) / 36 = 1 segment.
  if (count > (patchSize - kFixedSize) / kSegmentSize) {
    throw EDamagedPatch("patch segment table larger than the patch");
  }
  PatchHeader header;
  header.OldSize = reader.Number(8);
  header.NewSize = reader.Number(8);
  if (header.OldSize != oldSize) {
    throw EDamagedPatch("patch made for an old file of " + std::to_string(header.OldSize) +
                        " bytes, not " + std::to_string(oldSize));
  }
  const std::uint64_t frameBytes = patchSize - PatchHeaderSize(static_cast<std::size_t>(count));
  std::uint64_t newTotal = 0;
  std::uint64_t compressedTotal = 0;
  header.Segments.resize(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < header.Segments.size(); ++i) {
    PatchSegment& s = header.Segments[i];
    // Braces evaluate their items left to right, which keeps these reads in the file's order; the
    // arguments of a plain call carry no such promise.
    s = PatchSegment{static_cast<SegmentMethod>(reader.Number(4)), reader.Number(8),
                     reader.Number(8), reader.Number(8), reader.Number(8)};
    CheckSegment(s, i, oldSize);
    // Both totals stay within their limits after every row, so neither subtraction can wrap and
    // neither sum can overflow.
    if (s.NewLength > header.NewSize - newTotal) {
      throw EDamagedPatch(Segment(i) + " makes more than the new size");
    }
    if (s.CompressedLength > frameBytes - compressedTotal) {
      throw EDamagedPatch(Segment(i) + " runs past the end of the patch");
    }
    newTotal += s.NewLength;
    compressedTotal += s.CompressedLength;
  }
  // The loop refuses only too much; too little shows here. With no segments, the new size must be
  // 0 and the patch exactly its 32 fixed bytes.
  if (newTotal != header.NewSize) throw EDamagedPatch("patch segments make less than the new size");
  if (compressedTotal != frameBytes) throw EDamagedPatch("patch has bytes after its last segment");
  return header;
}

std::string FormatDifferenceHead(const DifferenceHead& head) {
  std::string out;
  // The order has to match the pointers ReadDifferenceHead passes, since the lengths carry no
  // labels.
  for (const std::uint64_t length : {head.Control, head.Differences, head.Extras}) {
    PutNumber(out, length, 8);
  }
  return out;
}

DifferenceHead ReadDifferenceHead(TStream& patch, std::uint64_t segmentLength,
                                  const std::string& segmentName) {
  DifferenceHead head;
  ReadStreamLengths(patch, segmentLength, segmentName,
                    {&head.Control, &head.Differences, &head.Extras});
  return head;
}

std::string FormatCopiesHead(const CopiesHead& head) {
  std::string out;
  for (const std::uint64_t length : {head.Control, head.Literals}) PutNumber(out, length, 8);
  return out;
}

CopiesHead ReadCopiesHead(TStream& patch, std::uint64_t segmentLength,
                          const std::string& segmentName) {
  CopiesHead head;
  ReadStreamLengths(patch, segmentLength, segmentName, {&head.Control, &head.Literals});
  return head;
}

}  // namespace tarn
