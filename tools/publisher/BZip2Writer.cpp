/*
 * Compresses data as it arrives into a single bzip2 stream on disk, counting and hashing the
 * compressed bytes on the way. Write and Finish both go through Pump, which alone touches the
 * output file, the byte count and the digest, so the three agree. Finish must come last, as it
 * writes the stream's end.
 */
#include "tools/publisher/BZip2Writer.h"

#include <limits>
#include <stdexcept>
#include <string>

namespace tarn::publish {
namespace {

constexpr int kBlockSize100k = 9;
constexpr std::size_t kOutputBufferSize = 1 << 20;

[[noreturn]] void Fail(int code) {
  throw std::runtime_error("bzip2 compression failed with error " + std::to_string(code));
}

}  // namespace

BZip2Writer::BZip2Writer(const std::filesystem::path& target)
    : file_(FileHandle::Create(target)), output_(kOutputBufferSize) {
  const int result = BZ2_bzCompressInit(&stream_, kBlockSize100k, 0, 0);
  if (result != BZ_OK) Fail(result);
}

// Frees the compressor's memory only; without Finish the file lacks the end of its stream.
BZip2Writer::~BZip2Writer() { BZ2_bzCompressEnd(&stream_); }

void BZip2Writer::Write(std::string_view data) {
  // The library counts in unsigned int; feed it in pieces it can take.
  constexpr std::size_t kMaxPiece = std::numeric_limits<unsigned>::max() / 2;
  while (!data.empty()) {
    const std::size_t piece = std::min(data.size(), kMaxPiece);
    stream_.next_in = const_cast<char*>(data.data());
    stream_.avail_in = static_cast<unsigned>(piece);
    Pump(BZ_RUN);
    data.remove_prefix(piece);
  }
}

std::uint64_t BZip2Writer::Finish() {
  stream_.next_in = nullptr;
  stream_.avail_in = 0;
  Pump(BZ_FINISH);
  file_.Close();
  return written_;
}

std::string BZip2Writer::WrittenSha256() { return Sha256ToHex(writtenDigest_.Final()); }

void BZip2Writer::Pump(int action) {
  while (true) {
    stream_.next_out = output_.data();
    stream_.avail_out = static_cast<unsigned>(output_.size());
    const int result = BZ2_bzCompress(&stream_, action);
    if (result < 0) Fail(result);
    const std::size_t produced = output_.size() - stream_.avail_out;
    file_.WriteAll(std::string_view(output_.data(), produced));
    writtenDigest_.Update(output_.data(), produced);
    written_ += produced;
    // BZ_RUN is done once the input is used up. BZ_FINISH may fill the buffer several times, so
    // only BZ_STREAM_END ends it.
    if (action == BZ_FINISH ? result == BZ_STREAM_END : stream_.avail_in == 0) return;
  }
}

}  // namespace tarn::publish
