#include "update/delta/make/DifferenceSearch.h"

#include <divsufsort.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>

#include "update/delta/DifferenceControl.h"

namespace tarn {
namespace {

using Bytes = std::span<const std::uint8_t>;

// A match longer than this is taken as it is: comparing further only costs
// time, and on long runs of one byte it would cost time squared.
constexpr std::int64_t kLongestMatch = 64 * 1024;
// How many more bytes a new match must agree on than the current alignment
// before a step is ended for it.
constexpr std::int64_t kBetterBy = 8;

struct Match {
  std::int64_t Position = 0;
  std::int64_t Length = 0;
};

std::int64_t MatchLength(Bytes a, Bytes b) {
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t i = 0;
  while (i < n && a[i] == b[i]) ++i;
  return static_cast<std::int64_t>(i);
}

class SuffixSearch {
 public:
  explicit SuffixSearch(Bytes old) : old_(old), suffixes_(old.size()) {
    if (old.size() > static_cast<std::size_t>(INT32_MAX)) {
      throw std::length_error("old file too large for a difference segment");
    }
    if (!old.empty() &&
        divsufsort(old.data(), suffixes_.data(), static_cast<saidx_t>(old.size())) != 0) {
      throw std::bad_alloc();
    }
  }

  // The longest stretch of the old file that target begins with (nearly:
  // a binary search over the sorted suffixes).
  Match Longest(Bytes target) const {
    if (suffixes_.empty()) return {};
    target = target.first(std::min<std::size_t>(target.size(), kLongestMatch));
    std::size_t low = 0;
    std::size_t high = suffixes_.size() - 1;
    while (high - low >= 2) {
      const std::size_t middle = low + (high - low) / 2;
      const Bytes suffix = SuffixAt(middle);
      const std::size_t n = std::min(suffix.size(), target.size());
      if (std::memcmp(suffix.data(), target.data(), n) < 0) {
        low = middle;
      } else {
        high = middle;
      }
    }
    const std::int64_t atLow = MatchLength(SuffixAt(low), target);
    const std::int64_t atHigh = MatchLength(SuffixAt(high), target);
    return atLow > atHigh ? Match{suffixes_[low], atLow} : Match{suffixes_[high], atHigh};
  }

 private:
  Bytes SuffixAt(std::size_t index) const {
    return old_.subspan(static_cast<std::size_t>(suffixes_[index]));
  }

  Bytes old_;
  std::vector<saidx_t> suffixes_;
};

class DifferenceWriter {
 public:
  DifferenceWriter(Bytes old, Bytes updated)
      : old_(old),
        new_(updated),
        oldSize_(static_cast<std::int64_t>(old.size())),
        newSize_(static_cast<std::int64_t>(updated.size())) {}

  DifferenceStreams Write() {
    const SuffixSearch search(old_);
    std::int64_t scan = 0;
    std::int64_t length = 0;
    Match match;
    while (scan < newSize_) {
      std::int64_t oldScore = 0;
      std::int64_t scored = scan += length;
      for (; scan < newSize_; ++scan) {
        match = search.Longest(new_.subspan(static_cast<std::size_t>(scan)));
        length = match.Length;
        for (; scored < scan + length; ++scored) {
          if (AgreesAtLastOffset(scored)) ++oldScore;
        }
        if ((length == oldScore && length != 0) || length > oldScore + kBetterBy) break;
        if (AgreesAtLastOffset(scan)) --oldScore;
      }
      if (length != oldScore || scan == newSize_) EndStep(scan, match.Position);
    }
    Flush();
    return std::move(streams_);
  }

 private:
  bool AgreesAtLastOffset(std::int64_t at) const {
    const std::int64_t oldAt = at + lastOffset_;
    return oldAt >= 0 && oldAt < oldSize_ && Old(oldAt) == New(at);
  }

  std::uint8_t Old(std::int64_t at) const { return old_[static_cast<std::size_t>(at)]; }
  std::uint8_t New(std::int64_t at) const { return new_[static_cast<std::size_t>(at)]; }

  // How far the last alignment reaches forward: as long as at least half
  // of its bytes agree, counted the best way.
  std::int64_t ForwardLength(std::int64_t scan) const {
    std::int64_t agreed = 0;
    std::int64_t best = 0;
    std::int64_t bestLength = 0;
    for (std::int64_t i = 0; lastScan_ + i < scan && lastPosition_ + i < oldSize_;) {
      if (Old(lastPosition_ + i) == New(lastScan_ + i)) ++agreed;
      ++i;
      if (agreed * 2 - i > best * 2 - bestLength) {
        best = agreed;
        bestLength = i;
      }
    }
    return bestLength;
  }

  // The same backward from the new match.
  std::int64_t BackwardLength(std::int64_t scan, std::int64_t position) const {
    if (scan >= newSize_) return 0;
    std::int64_t agreed = 0;
    std::int64_t best = 0;
    std::int64_t bestLength = 0;
    for (std::int64_t i = 1; scan >= lastScan_ + i && position >= i; ++i) {
      if (Old(position - i) == New(scan - i)) ++agreed;
      if (agreed * 2 - i > best * 2 - bestLength) {
        best = agreed;
        bestLength = i;
      }
    }
    return bestLength;
  }

  void EndStep(std::int64_t scan, std::int64_t position) {
    std::int64_t forward = ForwardLength(scan);
    std::int64_t backward = BackwardLength(scan, position);
    // Where the two overlap, the better place to cut between them.
    if (lastScan_ + forward > scan - backward) {
      const std::int64_t overlap = (lastScan_ + forward) - (scan - backward);
      std::int64_t score = 0;
      std::int64_t best = 0;
      std::int64_t cut = 0;
      for (std::int64_t i = 0; i < overlap; ++i) {
        if (New(lastScan_ + forward - overlap + i) == Old(lastPosition_ + forward - overlap + i)) {
          ++score;
        }
        if (New(scan - backward + i) == Old(position - backward + i)) --score;
        if (score > best) {
          best = score;
          cut = i + 1;
        }
      }
      forward += cut - overlap;
      backward -= cut;
    }
    for (std::int64_t i = 0; i < forward; ++i) {
      streams_.Differences.push_back(
          static_cast<std::uint8_t>(New(lastScan_ + i) - Old(lastPosition_ + i)));
    }
    const std::int64_t taken = (scan - backward) - (lastScan_ + forward);
    const auto from = new_.begin() + lastScan_ + forward;
    streams_.Extras.insert(streams_.Extras.end(), from, from + taken);
    Emit({static_cast<std::uint64_t>(forward), static_cast<std::uint64_t>(taken),
          (position - backward) - (lastPosition_ + forward)});
    lastScan_ = scan - backward;
    lastPosition_ = position - backward;
    lastOffset_ = position - scan;
  }

  // A step that makes nothing only moves: its move joins the one before,
  // so that only the first step can be bare (the decoder holds to that).
  void Emit(const DifferenceStep& step) {
    if (step.Added == 0 && step.Taken == 0 && pending_) {
      pending_->Move += step.Move;
      return;
    }
    Flush();
    pending_ = step;
  }

  void Flush() {
    if (pending_) PutStep(streams_.Control, *pending_);
    pending_.reset();
  }

  Bytes old_;
  Bytes new_;
  std::int64_t oldSize_;
  std::int64_t newSize_;
  std::int64_t lastScan_ = 0;
  std::int64_t lastPosition_ = 0;
  std::int64_t lastOffset_ = 0;
  std::optional<DifferenceStep> pending_;
  DifferenceStreams streams_;
};

}  // namespace

bool CanFindDifferences() { return true; }

DifferenceStreams FindDifferences(Bytes old, Bytes updated) {
  return DifferenceWriter(old, updated).Write();
}

}  // namespace tarn
