#pragma once

namespace tarn {

// Why the fast bzip2 decoder did not vouch for a stream.
enum class TDeclineReason {
  NotBZip2,            // the stream does not start with "BZh"
  BadLevel,            // a block size level outside 1 to 9
  DataEndsEarly,       // the data ends inside the stream
  NotABlock,           // neither a block nor the end of the stream follows
  RandomisedBlock,     // written by encoders long gone
  NoBytesInUse,        // a block's byte map is empty
  BadTableCount,       // not 2 to 6 coding tables
  BadSelectorCount,    // not 1 to 18002 selectors, as no encoder writes
  BadSelector,         // a selector names a table that does not exist
  BadCodeLength,       // a code length outside 1 to 20
  IncompleteCode,      // code lengths that do not form a complete code
  SelectorsRunOut,     // more symbols than the selectors cover
  ZeroRunTooLong,      // a run longer than any block
  BlockTooLarge,       // more bytes than the block size level allows
  OriginOutsideBlock,  // the block sort's origin lies past the block
  RunWithoutCount,     // a block ends on four equal bytes without their count
  BlockChecksum,       // a block's bytes do not match its checksum
  StreamChecksum,      // the blocks do not match the stream's checksum
  DataAfterStream,     // bytes or a second stream after the end
};

// The reason in a few words for the log, e.g. "block checksum mismatch".
const char* DeclineText(TDeclineReason reason);

// Raised by the fast bzip2 decoder for anything it does not vouch for:
// damaged, truncated or unusual data. The caller then lets libbz2 decide.
class EBZip2Declined {
 public:
  explicit EBZip2Declined(TDeclineReason reason) : reason_(reason) {}
  TDeclineReason Reason() const { return reason_; }
  const char* Text() const { return DeclineText(reason_); }

 private:
  TDeclineReason reason_;
};

[[noreturn]] inline void DeclineStream(TDeclineReason reason) { throw EBZip2Declined(reason); }

}  // namespace tarn
