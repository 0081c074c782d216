/*
 * Decodes one .xz stream out of a stretch of the patch with liblzma. Read and ReadSome point the
 * decoder at the caller's buffer and run Decode until it is full or the stream ends; Decode calls
 * Refill when its input runs dry. ExpectEnd comes last, since filling the final buffer does not
 * prove that the stream has ended.
 */
#include "update/delta/XzStreamReader.h"

#include <algorithm>
#include <new>

#include "update/delta/PatchFormat.h"

namespace tarn {
namespace {

constexpr std::size_t kInputSize = 64 * 1024;

std::string Fault(lzma_ret result) {
  switch (result) {
    case LZMA_MEMLIMIT_ERROR:
      return "needs more memory than a patch may take";
    case LZMA_FORMAT_ERROR:
      return "not an .xz stream";
    case LZMA_OPTIONS_ERROR:
      return "unsupported options";
    case LZMA_DATA_ERROR:
      return "damaged";
    case LZMA_BUF_ERROR:
      return "ends early";
    default:
      return "decoder error " + std::to_string(static_cast<int>(result));
  }
}

}  // namespace

TXzStreamReader::TXzStreamReader(TStream& patch, std::uint64_t offset, std::uint64_t length,
                                 std::string name)
    : patch_(patch), offset_(offset), length_(length), name_(std::move(name)), input_(kInputSize) {
  // Without LZMA_CONCATENATED the decoder stops at the first stream's end, which leaves trailing
  // bytes for ExpectEnd to find.
  const lzma_ret result = lzma_stream_decoder(&stream_, kDifferenceStreamMemory, 0);
  if (result == LZMA_MEM_ERROR) throw std::bad_alloc();
  if (result != LZMA_OK) Damaged(Fault(result));
}

TXzStreamReader::~TXzStreamReader() { lzma_end(&stream_); }

void TXzStreamReader::Damaged(const std::string& fault) const {
  throw EDamagedPatch("patch " + name_ + " stream " + fault);
}

void TXzStreamReader::Refill() {
  const std::size_t wanted =
      static_cast<std::size_t>(std::min<std::uint64_t>(input_.size(), length_ - consumed_));
  // Other readers may have moved the shared patch, so each refill seeks first. A stream of 100000
  // bytes is read as 65536, then 34464.
  patch_.SetPosition(static_cast<std::int64_t>(offset_ + consumed_));
  patch_.ReadBuffer(input_.data(), wanted);
  consumed_ += wanted;
  stream_.next_in = input_.data();
  stream_.avail_in = wanted;
}

bool TXzStreamReader::Decode() {
  if (stream_.avail_in == 0 && consumed_ < length_) Refill();
  // LZMA_FINISH tells liblzma that no further input follows; a stream cut short then stops making
  // progress and comes back as LZMA_BUF_ERROR.
  const lzma_action action = consumed_ == length_ ? LZMA_FINISH : LZMA_RUN;
  const lzma_ret result = lzma_code(&stream_, action);
  if (result == LZMA_STREAM_END) return true;
  if (result == LZMA_MEM_ERROR) throw std::bad_alloc();
  if (result != LZMA_OK) Damaged(Fault(result));
  return false;
}

void TXzStreamReader::Read(std::uint8_t* out, std::size_t size) {
  if (ReadSome(out, size) != size) Damaged("ends early");
}

std::size_t TXzStreamReader::ReadSome(std::uint8_t* out, std::size_t size) {
  stream_.next_out = out;
  stream_.avail_out = size;
  while (stream_.avail_out > 0 && !ended_) ended_ = Decode();
  return size - stream_.avail_out;
}

void TXzStreamReader::ExpectEnd() {
  std::uint8_t spare = 0;
  // The index and footer may still be undecoded after the last data byte. One byte of room lets
  // the decoder pass them, yet reveals any extra output.
  while (!ended_) {
    stream_.next_out = &spare;
    stream_.avail_out = 1;
    ended_ = Decode();
    if (stream_.avail_out == 0) Damaged("is longer than its segment");
  }
  if (stream_.avail_in != 0 || consumed_ != length_) Damaged("has bytes after its end");
}

}  // namespace tarn
