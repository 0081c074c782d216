#include "update/bzip2/BZip2BlockSort.h"

#include <cstring>
#include <utility>

#include "update/bzip2/BZip2BitReader.h"

namespace tarn {
namespace {

// Positions take 20 bits and bytes 8 (a block holds at most 900,000 bytes),
// which leaves the top bit to mark where a piece starts.
constexpr std::uint32_t kStartMark = 0x80000000U;
constexpr std::uint32_t kPositionMask = 0xFFFFFU;
// Smaller blocks stay in the cache, where one walk is as fast.
constexpr std::uint32_t kPiecesFrom = 32 * 1024;

// Entry i gets, above its byte, where the byte that followed it sits.
void LinkBytes(std::uint32_t* links, std::uint32_t size) {
  std::array<std::uint32_t, 256> next{};
  for (std::uint32_t i = 0; i < size; ++i) ++next[links[i] & 0xFF];
  std::uint32_t sum = 0;
  for (auto& entry : next) sum += std::exchange(entry, sum);
  for (std::uint32_t i = 0; i < size; ++i) links[next[links[i] & 0xFF]++] |= i << 8;
}

void WalkOne(const std::uint32_t* links, std::uint32_t first, std::uint32_t size,
             std::uint8_t* out) {
  std::uint32_t at = first;
  for (std::uint32_t i = 0; i < size; ++i) {
    const std::uint32_t link = links[at];
    out[i] = static_cast<std::uint8_t>(link);
    at = link >> 8;
  }
}

}  // namespace

void TBlockSortUndo::Undo(std::uint32_t* links, std::uint32_t origin, std::uint32_t size,
                          std::vector<std::uint8_t>& out) {
  if (origin >= size) DeclineStream(TDeclineReason::OriginOutsideBlock);
  LinkBytes(links, size);
  if (out.size() < size) out.resize(size);
  const std::uint32_t first = links[origin] >> 8;
  // A block that is one piece repeated (p p p) links into as many loops,
  // each giving p: walked in pieces, they do not join, and one walk from the
  // origin gives the block as libbz2 does.
  if (size < kPiecesFrom || !WalkPieces(links, first, size, out.data())) {
    WalkOne(links, first, size, out.data());
  }
}

bool TBlockSortUndo::WalkPieces(std::uint32_t* links, std::uint32_t first, std::uint32_t size,
                                std::uint8_t* out) {
  const int chains = StartChains(links, first, size);
  std::array<int, kChains> active{};
  for (int c = 0; c < chains; ++c) active[static_cast<std::size_t>(c)] = c;
  int running = chains;
  while (running > 0) {
    for (int a = 0; a < running;) {
      TChain& chain = chains_[static_cast<std::size_t>(active[static_cast<std::size_t>(a)])];
      const std::uint32_t link = links[chain.At];
      if ((link & kStartMark) != 0) {
        chain.Successor = chain.At;
        active[static_cast<std::size_t>(a)] = active[static_cast<std::size_t>(--running)];
        continue;
      }
      if (chain.Bytes.size() == size) {  // a loop that misses every start
        ClearStarts(links, chains);
        return false;
      }
      chain.Bytes.push_back(static_cast<std::uint8_t>(link));
      chain.At = link >> 8;
      ++a;
    }
  }
  const bool joined = running == 0 && JoinPieces(chains, size, out);
  if (!joined) ClearStarts(links, chains);
  return joined;
}

// Marks evenly spread starts, the first where the block begins, and takes
// each piece's first byte.
int TBlockSortUndo::StartChains(std::uint32_t* links, std::uint32_t first, std::uint32_t size) {
  int chains = 0;
  for (int c = 0; c < kChains; ++c) {
    const std::uint32_t start =
        c == 0 ? first : static_cast<std::uint32_t>(std::uint64_t{size} * c / kChains);
    if (c > 0 && start == first) continue;
    TChain& chain = chains_[static_cast<std::size_t>(chains++)];
    chain.Start = start;
    chain.Bytes.clear();
    chain.Bytes.reserve(size / kChains * 3);
  }
  for (int c = 0; c < chains; ++c) links[chains_[static_cast<std::size_t>(c)].Start] |= kStartMark;
  for (int c = 0; c < chains; ++c) {
    TChain& chain = chains_[static_cast<std::size_t>(c)];
    const std::uint32_t link = links[chain.Start];
    chain.Bytes.push_back(static_cast<std::uint8_t>(link));
    chain.At = (link >> 8) & kPositionMask;
  }
  return chains;
}

// The pieces in the order they follow each other from the first; each must
// come once and together fill the block.
bool TBlockSortUndo::JoinPieces(int chains, std::uint32_t size, std::uint8_t* out) const {
  std::uint32_t written = 0;
  std::uint32_t seen = 0;
  int c = 0;
  for (int joined = 0; joined < chains; ++joined) {
    if ((seen & (1U << c)) != 0) return false;
    seen |= 1U << c;
    const TChain& chain = chains_[static_cast<std::size_t>(c)];
    if (chain.Bytes.size() > size - written) return false;
    std::memcpy(out + written, chain.Bytes.data(), chain.Bytes.size());
    written += static_cast<std::uint32_t>(chain.Bytes.size());
    c = 0;
    while (c < chains && chains_[static_cast<std::size_t>(c)].Start != chain.Successor) ++c;
    if (c == chains) return false;
  }
  return c == 0 && written == size;
}

void TBlockSortUndo::ClearStarts(std::uint32_t* links, int chains) const {
  for (int c = 0; c < chains; ++c) links[chains_[static_cast<std::size_t>(c)].Start] &= ~kStartMark;
}

}  // namespace tarn
