#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tarn {

// Undoes the block sort of one bzip2 block. Following the links from byte to
// byte is one long chain of dependent reads; a large block is walked as many
// pieces at once, so that the reads overlap instead of waiting in turn.
class TBlockSortUndo {
 public:
  // links holds the block's bytes in sorted order, one to an entry's low
  // byte; it is overwritten. out gets the block as it was before the sort:
  // size bytes from the origin on, as libbz2 reads them. Declines only an
  // origin outside the block.
  void Undo(std::uint32_t* links, std::uint32_t origin, std::uint32_t size,
            std::vector<std::uint8_t>& out);

 private:
  static constexpr int kChains = 16;

  struct TChain {
    std::uint32_t Start = 0;
    std::uint32_t At = 0;
    std::uint32_t Successor = 0;  // the start this piece ran into
    std::vector<std::uint8_t> Bytes;
  };

  // False when the pieces do not join into one loop through the block.
  bool WalkPieces(std::uint32_t* links, std::uint32_t first, std::uint32_t size, std::uint8_t* out);
  int StartChains(std::uint32_t* links, std::uint32_t first, std::uint32_t size);
  bool JoinPieces(int chains, std::uint32_t size, std::uint8_t* out) const;
  void ClearStarts(std::uint32_t* links, int chains) const;

  std::array<TChain, kChains> chains_;
};

}  // namespace tarn
