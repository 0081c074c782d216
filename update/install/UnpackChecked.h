#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/os/Stream.h"
#include "support/BackgroundDigests.h"
#include "support/WriteRoom.h"
#include "update/install/ContentCheck.h"
#include "update/install/ReplacementFile.h"

namespace tarn {

// Unpacks bzip2 from source into destination, digesting what it writes on
// a second thread; onStep runs after every decompression step. The fast
// decoder goes first; when it declines the data (logged with its reason) or
// TARN_BZIP2_DECODER=libbz2 is set, libbz2 unpacks it from the start, into a
// destination rewound and cut back to where it began. Raises
// EContentTooLarge past maxSize bytes (0: no limit), EInOutError(ENOSPC)
// before the destination's disk is full, and EBZCompressionError for data
// that is damaged or ends early. room, when given, is asked before each
// piece is written instead of the destination's disk alone.
TBackgroundDigests::Hex DecompressChecked(TStream& source, TStream& destination,
                                          std::uint64_t maxSize, bool withSha256,
                                          const std::function<void()>& onStep,
                                          TWriteRoom* room = nullptr);

// Raises EContentMismatch naming destPath unless the digests are the
// expected ones (an empty expectation passes).
void VerifyDigests(const std::string& destPath, const ContentCheck& expected,
                   const TBackgroundDigests::Hex& digests);

// Unpacks the bzip2 file sourcePath into a replacement for destPath and
// deletes sourcePath, however it ends. The replacement returned has passed
// the check and waits for its Commit; dropped, it leaves nothing behind.
// progress gets the compressed bytes consumed and the compressed size: 0 once
// the source is open, then after every decompression step.
std::unique_ptr<TReplacementFile> UnpackChecked(
    const std::string& sourcePath, const std::string& destPath, const ContentCheck& expected,
    const std::function<void(std::uint64_t consumed, std::uint64_t size)>& progress,
    TWriteRoom* room = nullptr);

}  // namespace tarn
