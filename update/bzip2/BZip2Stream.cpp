#include "update/bzip2/BZip2Stream.h"

#include <algorithm>
#include <climits>
#include <new>
#include <string>

// The library's internal-error hook. Debian's libbz2 is built with its stdio
// layer, so an internal consistency failure calls BZ2_bz__AssertH__fail (the
// name bz_internal_error belongs to builds without stdio, which Debian does
// not ship). The shared library exports the function and calls it through its
// PLT, so this definition in the program takes its place; the library's own
// prints a note and ends the process. libbz2 carries unwind tables, so the
// exception passes through its frames; the decompressor it leaves behind is
// only ever ended. This must stay in the object file that holds the stream,
// so that every program using the stream links it.
extern "C" void BZ2_bz__AssertH__fail(int errcode) {
  throw tarn::EBZip2Error("Compression Error " + std::to_string(errcode));
}

namespace tarn {
namespace {

constexpr std::size_t kSkipBlockSize = 4096;

// The general heap, so that running out of memory raises std::bad_alloc.
void* HeapAlloc(void*, int items, int size) {
  return ::operator new(static_cast<std::size_t>(items) * static_cast<std::size_t>(size));
}

void HeapFree(void*, void* block) { ::operator delete(block); }

void CheckStart(int result) {
  if (result < 0) throw EBZDecompressionError(BZip2ErrorText(result));
}

}  // namespace

std::string BZip2ErrorText(int code) { return "error " + std::to_string(code); }

TCustomBZip2Stream::TCustomBZip2Stream(TStream& source)
    : Source(source), SourcePosition(source.Position()) {
  BZRec.bzalloc = &HeapAlloc;
  BZRec.bzfree = &HeapFree;
  BZRec.opaque = nullptr;
}

void TCustomBZip2Stream::Progress(TStream* sender) {
  if (OnProgress) OnProgress(sender);
}

TBZDecompressionStream::TBZDecompressionStream(TStream& source) : TCustomBZip2Stream(source) {
  StartDecompressor();
}

TBZDecompressionStream::~TBZDecompressionStream() { BZ2_bzDecompressEnd(&BZRec); }

void TBZDecompressionStream::StartDecompressor() {
  BZRec.next_in = InputBuffer.data();
  BZRec.avail_in = 0;
  endReached_ = false;
  CheckStart(BZ2_bzDecompressInit(&BZRec, 0, 0));
}

std::size_t TBZDecompressionStream::Read(void* buffer, std::size_t count) {
  // The library counts output in unsigned int; larger requests go in pieces.
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const auto piece = static_cast<unsigned>(std::min<std::size_t>(count - done, UINT_MAX));
    const std::size_t got = ReadChunk(out + done, piece);
    done += got;
    if (got < piece) break;
  }
  return done;
}

std::size_t TBZDecompressionStream::ReadChunk(char* buffer, unsigned count) {
  BZRec.next_out = buffer;
  BZRec.avail_out = count;
  // Someone else may have moved Source since the last load.
  if (Source.Position() != SourcePosition) Source.SetPosition(SourcePosition);
  while (BZRec.avail_out > 0) {
    if (BZRec.avail_in == 0 && !LoadInput()) return count - BZRec.avail_out;
    const int result = BZ2_bzDecompress(&BZRec);
    if (result < 0) throw EBZCompressionError(BZip2ErrorText(result));
    if (result == BZ_STREAM_END) endReached_ = true;
    Progress(this);
  }
  return count;
}

bool TBZDecompressionStream::LoadInput() {
  const std::size_t got = Source.Read(InputBuffer.data(), InputBuffer.size());
  BZRec.avail_in = static_cast<unsigned>(got);
  if (got == 0) return false;
  BZRec.next_in = InputBuffer.data();
  SourcePosition = Source.Position();
  return true;
}

std::size_t TBZDecompressionStream::Write(const void*, std::size_t) {
  throw EBZDecompressionError("Invalid stream operation");
}

std::int64_t TBZDecompressionStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  const std::int64_t position = OutputTotal();
  if (origin == TSeekOrigin::soBeginning && offset == 0) {
    Rewind();
  } else if (origin == TSeekOrigin::soCurrent && offset >= 0) {
    SkipForward(offset);
  } else if (origin == TSeekOrigin::soBeginning && offset > position) {
    SkipForward(offset - position);
  } else {
    throw EBZDecompressionError("Invalid stream operation");
  }
  return OutputTotal();
}

void TBZDecompressionStream::Rewind() {
  CheckStart(BZ2_bzDecompressEnd(&BZRec));
  StartDecompressor();
  Source.SetPosition(0);
  SourcePosition = 0;
}

void TBZDecompressionStream::SkipForward(std::int64_t distance) {
  char block[kSkipBlockSize];
  const auto blockSize = static_cast<std::int64_t>(kSkipBlockSize);
  for (std::int64_t i = 0; i < distance / blockSize; ++i) ReadBuffer(block, kSkipBlockSize);
  ReadBuffer(block, static_cast<std::size_t>(distance % blockSize));
}

std::int64_t TBZDecompressionStream::OutputTotal() const {
  return static_cast<std::int64_t>((std::uint64_t{BZRec.total_out_hi32} << 32) |
                                   BZRec.total_out_lo32);
}

}  // namespace tarn
