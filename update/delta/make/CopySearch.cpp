#include "update/delta/make/CopySearch.h"

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

#include "update/delta/CopyControl.h"
#include "update/delta/ZstdHandles.h"
#include "update/delta/make/CompressorSettings.h"

namespace tarn {
namespace {

// Shorter repeats go to the literals: a copy costs a step, some bytes once
// compressed, which its bytes as compressed literals cost about as well.
constexpr std::uint64_t kShortestCopy = 32;

// Turns the compressor's matches, which address back from where they are
// made, into steps over the old stretch followed by the new one.
class StepWriter {
 public:
  StepWriter(std::span<const std::uint8_t> content, std::uint64_t referenceSize)
      : content_(content), referenceSize_(referenceSize) {}

  // Each false where the bytes are not there.
  bool Literals(std::uint64_t count) {
    if (count > content_.size() - made_) return false;
    const auto begin = content_.begin() + static_cast<std::ptrdiff_t>(made_);
    streams_.Literals.insert(streams_.Literals.end(), begin,
                             begin + static_cast<std::ptrdiff_t>(count));
    pending_ += count;
    made_ += count;
    return true;
  }

  bool Match(std::uint64_t distance, std::uint64_t length) {
    if (length < kShortestCopy) return Literals(length);
    const std::uint64_t here = referenceSize_ + made_;
    if (distance == 0 || distance > here || length > content_.size() - made_) return false;
    const std::uint64_t from = here - distance;
    PutCopyStep(streams_.Control, {pending_, static_cast<std::int64_t>(from - place_), length});
    pending_ = 0;
    place_ = from + length;
    made_ += length;
    return true;
  }

  std::optional<CopyStreams> Finish() {
    if (made_ != content_.size()) return std::nullopt;
    if (pending_ > 0) PutCopyStep(streams_.Control, {pending_, 0, 0});
    return std::move(streams_);
  }

 private:
  std::span<const std::uint8_t> content_;
  std::uint64_t referenceSize_;
  CopyStreams streams_;
  std::uint64_t made_ = 0;
  std::uint64_t place_ = 0;
  std::uint64_t pending_ = 0;
};

}  // namespace

std::optional<CopyStreams> FindCopies(std::span<const std::uint8_t> reference,
                                      std::span<const std::uint8_t> content, int level) {
  const ZstdCompressor context(ZSTD_createCCtx());
  if (!context) throw std::bad_alloc();
  ConfigureCompressor(context.get(), reference.size() + content.size(), content.size(), level);
  if (!reference.empty()) {
    CheckCompressor(ZSTD_CCtx_refPrefix_advanced(context.get(), reference.data(), reference.size(),
                                                 ZSTD_dct_rawContent));
  }
  // As many as the content could need (a third of its size), left
  // uninitialised: only the part the compressor writes is ever touched. A
  // machine that cannot even lend the addresses keeps the reference segment.
  const std::size_t bound = ZSTD_sequenceBound(content.size());
  std::unique_ptr<ZSTD_Sequence[]> sequences;
  try {
    sequences = std::make_unique_for_overwrite<ZSTD_Sequence[]>(bound);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  const std::size_t count =
      ZSTD_generateSequences(context.get(), sequences.get(), bound, content.data(), content.size());
  CheckCompressor(count);
  StepWriter steps(content, reference.size());
  for (std::size_t i = 0; i < count; ++i) {
    const ZSTD_Sequence& s = sequences[i];
    if (!steps.Literals(s.litLength)) return std::nullopt;
    if (s.matchLength > 0 && !steps.Match(s.offset, s.matchLength)) return std::nullopt;
  }
  return steps.Finish();
}

}  // namespace tarn
