/*
 * Maps each reason for declining a bzip2 stream to a short fixed phrase. It is a plain lookup
 * without state, so it can be called from any thread.
 */
#include "update/bzip2/BZip2Declined.h"

namespace tarn {

// The results are string literals: they live as long as the program, and a caller must not free
// them.
const char* DeclineText(TDeclineReason reason) {
  // The switch has no default label, which lets compilers warn when a reason is added to the enum
  // without a text here.
  switch (reason) {
    case TDeclineReason::NotBZip2:
      return "not a bzip2 stream";
    case TDeclineReason::BadLevel:
      return "block size level outside 1 to 9";
    case TDeclineReason::DataEndsEarly:
      return "the data ends inside the stream";
    case TDeclineReason::NotABlock:
      return "neither a block nor the end of the stream";
    case TDeclineReason::RandomisedBlock:
      return "randomised block";
    case TDeclineReason::NoBytesInUse:
      return "a block uses no byte values";
    case TDeclineReason::BadTableCount:
      return "coding table count outside 2 to 6";
    case TDeclineReason::BadSelectorCount:
      return "selector count outside 1 to 18002";
    case TDeclineReason::BadSelector:
      return "a selector names no coding table";
    case TDeclineReason::BadCodeLength:
      return "code length outside 1 to 20";
    case TDeclineReason::IncompleteCode:
      return "incomplete code";
    case TDeclineReason::SelectorsRunOut:
      return "more symbols than the selectors cover";
    case TDeclineReason::ZeroRunTooLong:
      return "a run longer than any block";
    case TDeclineReason::BlockTooLarge:
      return "a block larger than its level allows";
    case TDeclineReason::OriginOutsideBlock:
      return "block sort origin outside the block";
    case TDeclineReason::RunWithoutCount:
      return "a block ends on a run without its count";
    case TDeclineReason::BlockChecksum:
      return "block checksum mismatch";
    case TDeclineReason::StreamChecksum:
      return "stream checksum mismatch";
    case TDeclineReason::DataAfterStream:
      return "data after the end of the stream";
  }
  // Reached by a value that matches no case, such as an integer cast to the enum; without this
  // return the function would run off its end, which is undefined.
  return "unknown reason";
}

}  // namespace tarn
