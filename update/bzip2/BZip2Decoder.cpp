/*
 * Read copies out of output_ and, when that is used up, has one more whole block decoded into it.
 * A block goes from coded symbols to sorted bytes in links_, from there through the undone block
 * sort into sorted_, and then through the run lengths into output_, where its checksum is
 * compared. All steps share one bit reader, so the fields have to be read in the order of the
 * stream. outputNext_ and outputSize_ mark what is still to be handed out.
 */
#include "update/bzip2/BZip2Decoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "update/bzip2/BZip2Crc.h"
#include "update/bzip2/BZip2Huffman.h"
#include "update/bzip2/BZip2Stream.h"

namespace tarn {
namespace {

constexpr std::uint64_t kBlockMagic = 0x314159265359;
constexpr std::uint64_t kEndMagic = 0x177245385090;
constexpr int kMaxGroups = 6;
constexpr int kMaxSelectors = 18002;
constexpr int kGroupSize = 50;
constexpr int kRunA = 0;
constexpr int kRunB = 1;
// A zero run longer than any block: the data is damaged.
constexpr std::uint32_t kMaxRunWeight = 2 * 1024 * 1024;

// Most positions are small: those move within the first 16 bytes as one
// 128-bit shift instead of a call.
void MoveToFront(std::array<std::uint8_t, 256>& front, int position, std::uint8_t value) {
  static_assert(std::endian::native == std::endian::little, "front[0] is the lowest byte");
  if (position < 16) {
    unsigned __int128 head = 0;
    std::memcpy(&head, front.data(), sizeof head);
    // The mask covers the bytes that change. For position 3 it is the low 32 bits: bytes 0 to 2
    // move up to 1 to 3, the old byte 3 falls away, and the bytes from 4 on are kept. The shift
    // leaves byte 0 zero, so value can simply be or-ed in.
    const unsigned __int128 moved = (~static_cast<unsigned __int128>(0)) >> (8 * (15 - position));
    head = ((head << 8) & moved) | (head & ~moved) | value;
    std::memcpy(front.data(), &head, sizeof head);
  } else {
    std::memmove(front.data() + 1, front.data(), static_cast<std::size_t>(position));
    front[0] = value;
  }
}

std::uint64_t Bits48(TBZip2BitReader& reader) {
  const std::uint64_t high = reader.Bits(24);
  return high << 24 | reader.Bits(24);
}

}  // namespace

// What a block's header says about the coding of its symbols.
struct TBlockTables {
  int Symbols = 0;  // the bytes in use, a run symbol more, and the end of block
  std::array<std::uint8_t, 256> Bytes{};  // the bytes in use, in order
  int SelectorCount = 0;
  std::array<std::uint8_t, kMaxSelectors> Selectors{};
  std::array<TBZip2Huffman, kMaxGroups> Codes;
};

namespace {

void ReadByteMap(TBZip2BitReader& reader, TBlockTables& tables) {
  const std::uint32_t ranges = reader.Bits(16);
  int used = 0;
  for (int range = 0; range < 16; ++range) {
    if ((ranges & (0x8000U >> range)) == 0) continue;
    const std::uint32_t present = reader.Bits(16);
    for (int i = 0; i < 16; ++i) {
      if ((present & (0x8000U >> i)) != 0) {
        // Bytes are stored in rising order; range 6 with i at 1 stores 97.
        tables.Bytes[static_cast<std::size_t>(used++)] = static_cast<std::uint8_t>(range * 16 + i);
      }
    }
  }
  if (used == 0) DeclineStream(TDeclineReason::NoBytesInUse);
  // Three bytes in use make five symbols: 0 and 1 for runs, 2 and 3 for the front positions 1 and
  // 2, and 4 for the end. Position 0 needs no symbol, since it is written as a run.
  tables.Symbols = used + 2;
}

void ReadSelectors(TBZip2BitReader& reader, TBlockTables& tables, int groups) {
  const int count = static_cast<int>(reader.Bits(15));
  if (count < 1 || count > kMaxSelectors) DeclineStream(TDeclineReason::BadSelectorCount);
  std::array<std::uint8_t, kMaxGroups> order{0, 1, 2, 3, 4, 5};
  for (int i = 0; i < count; ++i) {
    int position = 0;
    while (reader.Bits(1) != 0) {
      // Staying below groups keeps a selector from naming a table that ReadCodes does not build.
      // The position is a count of one bits: with the order 0, 1, 2 the bits 110 pick table 2 and
      // leave the order 2, 0, 1.
      if (++position >= groups) DeclineStream(TDeclineReason::BadSelector);
    }
    const std::uint8_t group = order[static_cast<std::size_t>(position)];
    std::copy_backward(order.begin(), order.begin() + position, order.begin() + position + 1);
    order[0] = group;
    tables.Selectors[static_cast<std::size_t>(i)] = group;
  }
  tables.SelectorCount = count;
}

void ReadCodes(TBZip2BitReader& reader, TBlockTables& tables, int groups) {
  std::array<std::uint8_t, TBZip2Huffman::kMaxSymbols> lengths{};
  for (int group = 0; group < groups; ++group) {
    int length = static_cast<int>(reader.Bits(5));
    for (int s = 0; s < tables.Symbols; ++s) {
      for (;;) {
        // The length carries over from symbol to symbol and is checked before it is stored, as is
        // the starting value, which five bits could make 0 or 31. From 5, the bits 10 10 0 give 7,
        // while 11 would step down.
        if (length < 1 || length > TBZip2Huffman::kMaxLength) {
          DeclineStream(TDeclineReason::BadCodeLength);
        }
        if (reader.Bits(1) == 0) break;
        length += reader.Bits(1) == 0 ? 1 : -1;
      }
      lengths[static_cast<std::size_t>(s)] = static_cast<std::uint8_t>(length);
    }
    if (!tables.Codes[static_cast<std::size_t>(group)].Build(lengths.data(), tables.Symbols)) {
      DeclineStream(TDeclineReason::IncompleteCode);
    }
  }
}

}  // namespace

TBZip2Decoder::TBZip2Decoder(TStream& source, std::function<void()> onProgress)
    : reader_(source, onProgress), onProgress_(std::move(onProgress)) {}

std::size_t TBZip2Decoder::Read(void* buffer, std::size_t count) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    if (outputNext_ == outputSize_) {
      // Once ended_ is set, the reader must not be asked for another block.
      if (ended_ || !DecodeNextBlock()) break;
      continue;
    }
    const std::size_t piece = std::min(count - done, outputSize_ - outputNext_);
    std::memcpy(out + done, output_.data() + outputNext_, piece);
    outputNext_ += piece;
    done += piece;
  }
  delivered_ += static_cast<std::int64_t>(done);
  return done;
}

std::size_t TBZip2Decoder::Write(const void*, std::size_t) {
  throw EBZDecompressionError("Invalid stream operation");
}

std::int64_t TBZip2Decoder::Seek(std::int64_t offset, TSeekOrigin origin) {
  if (origin != TSeekOrigin::soCurrent || offset != 0) {
    throw EBZDecompressionError("Invalid stream operation");
  }
  return delivered_;
}

bool TBZip2Decoder::DecodeNextBlock() {
  if (maxBlockSize_ == 0) ReadStreamHeader();
  const std::uint64_t magic = Bits48(reader_);
  if (magic == kEndMagic) {
    // The stream's checksum, then nothing: a second stream or stray bytes
    // after it are libbz2's to report.
    if (reader_.Bits(32) != streamCrc_) DeclineStream(TDeclineReason::StreamChecksum);
    if (!reader_.AtEnd()) DeclineStream(TDeclineReason::DataAfterStream);
    ended_ = true;
    return false;
  }
  if (magic != kBlockMagic) DeclineStream(TDeclineReason::NotABlock);
  DecodeBlock();
  if (onProgress_) onProgress_();
  return true;
}

void TBZip2Decoder::ReadStreamHeader() {
  if (reader_.Bits(24) != 0x425A68) DeclineStream(TDeclineReason::NotBZip2);  // "BZh"
  const std::uint32_t level = reader_.Bits(8);
  if (level < '1' || level > '9') DeclineStream(TDeclineReason::BadLevel);
  // The level is an ASCII digit: '9' allows blocks of 900000 bytes, and links_ gets one entry for
  // each.
  maxBlockSize_ = static_cast<int>(level - '0') * 100000;
  links_ = std::make_unique_for_overwrite<std::uint32_t[]>(static_cast<std::size_t>(maxBlockSize_));
}

void TBZip2Decoder::DecodeBlock() {
  const std::uint32_t storedCrc = reader_.Bits(32);
  if (reader_.Bits(1) != 0) DeclineStream(TDeclineReason::RandomisedBlock);
  const std::uint32_t origin = reader_.Bits(24);
  TBlockTables tables;
  ReadByteMap(reader_, tables);
  const int groups = static_cast<int>(reader_.Bits(3));
  if (groups < 2 || groups > kMaxGroups) DeclineStream(TDeclineReason::BadTableCount);
  ReadSelectors(reader_, tables, groups);
  ReadCodes(reader_, tables, groups);
  const int size = DecodeSymbols(tables);
  blockSort_.Undo(links_.get(), origin, static_cast<std::uint32_t>(size), sorted_);
  UndoRunLengths(size);
  TBZip2Crc crc;
  // The checksum covers the bytes after the run lengths are undone, so it can be compared only
  // here.
  crc.Add(output_.data(), outputSize_);
  if (crc.Value() != storedCrc) DeclineStream(TDeclineReason::BlockChecksum);
  // Rotating before the exclusive or makes the order of the blocks count: 0x80000001 turns into 3
  // before storedCrc is mixed in.
  streamCrc_ = ((streamCrc_ << 1) | (streamCrc_ >> 31)) ^ storedCrc;
}

// Undoes the code, the zero runs and the move-to-front: the block's bytes in
// sorted order go to the low bytes of links_. Returns how many.
int TBZip2Decoder::DecodeSymbols(const TBlockTables& tables) {
  std::array<std::uint8_t, 256> front{};
  // front holds indexes into tables.Bytes, not the bytes themselves, so it starts as 0, 1, 2 and
  // so on.
  for (std::size_t i = 0; i < front.size(); ++i) front[i] = static_cast<std::uint8_t>(i);
  std::uint32_t* block = links_.get();
  const auto limit = static_cast<std::uint32_t>(maxBlockSize_);
  const int endOfBlock = tables.Symbols - 1;
  std::uint32_t size = 0;
  std::uint32_t run = 0;
  std::uint32_t runWeight = 1;
  int selector = 0;
  int groupLeft = 0;
  const TBZip2Huffman* code = nullptr;
  for (;;) {
    if (groupLeft == 0) {
      if (selector == tables.SelectorCount) DeclineStream(TDeclineReason::SelectorsRunOut);
      code = &tables.Codes[tables.Selectors[static_cast<std::size_t>(selector++)]];
      groupLeft = kGroupSize;
    }
    --groupLeft;
    const int symbol = code->Decode(reader_);
    if (symbol == kRunA || symbol == kRunB) {
      if (runWeight >= kMaxRunWeight) DeclineStream(TDeclineReason::ZeroRunTooLong);
      // A run is written in digits worth 1 or 2 times a doubling weight: kRunA then kRunB is 1 + 4
      // = 5. The weight check above keeps the sum below 2^22, so it cannot overflow before it is
      // compared with the room left.
      run += runWeight << symbol;
      runWeight <<= 1;
      continue;
    }
    // The end of block also ends a run, so the run has to be written out before the symbol is
    // looked at.
    if (run > 0) {
      if (run > limit - size) DeclineStream(TDeclineReason::BlockTooLarge);
      std::fill_n(block + size, run, tables.Bytes[front[0]]);
      size += run;
      run = 0;
      runWeight = 1;
    }
    if (symbol == endOfBlock) return static_cast<int>(size);
    // A block may be exactly full: a further byte is too many, the end symbol is not.
    if (size == limit) DeclineStream(TDeclineReason::BlockTooLarge);
    const int position = symbol - 1;
    const std::uint8_t value = front[static_cast<std::size_t>(position)];
    MoveToFront(front, position, value);
    block[size++] = tables.Bytes[value];
  }
}

// Four equal bytes are followed by how many more of them there are.
void TBZip2Decoder::UndoRunLengths(int size) {
  const std::uint8_t* in = sorted_.data();
  const auto count = static_cast<std::size_t>(size);
  if (output_.size() < count) output_.resize(count);
  std::size_t out = 0;
  int last = -1;
  int same = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t byte = in[i];
    // The input 7 7 7 7 2 makes six 7s, and a count of 0 leaves four. After the count a new run
    // starts even if the next byte is another 7, because last is then -1, which matches no byte.
    if (same == 4) {
      // Room is kept for this run and for one output byte per input byte left, which is why the
      // plain store below needs no check.
      if (output_.size() < out + byte + (count - i)) {
        output_.resize(std::max(output_.size() * 2, out + byte + (count - i)));
      }
      std::memset(output_.data() + out, last, byte);
      out += byte;
      same = 0;
      last = -1;
      continue;
    }
    same = byte == last ? same + 1 : 1;
    last = byte;
    output_[out++] = byte;
  }
  // A block never ends on a run without its count.
  if (same == 4) DeclineStream(TDeclineReason::RunWithoutCount);
  outputSize_ = out;
  outputNext_ = 0;
}

}  // namespace tarn
