/*
 * Turns a patch and the old file into a verified replacement that is not yet committed. The patch
 * is checked for size and digest, its header is read, room is claimed, and then the segments are
 * decoded in order straight into a mapping of the new file. A failure at one stage throws, so the
 * later ones do not run and the local objects clean up.
 */
#include "update/delta/ApplyPatch.h"

#include <vector>

#include "platform/os/FileStream.h"
#include "platform/os/MappedFile.h"
#include "support/Md5.h"
#include "support/Sha256File.h"
#include "update/delta/PatchFormat.h"
#include "update/delta/PatchInput.h"
#include "update/delta/PatchOutput.h"
#include "update/delta/SegmentDecoder.h"
#include "update/install/ConsumedSource.h"
#include "update/install/OutputGuard.h"
#include "update/install/UnpackChecked.h"
#include "update/list/PatchList.h"

namespace tarn {
namespace {

constexpr std::size_t kReadSize = 1024 * 1024;

// A patch that is not the listed one is never decoded: only what the
// publisher made reaches the decoder.
void CheckPatch(TStream& patch, const std::string& patchPath, const PatchCheck& expected) {
  const auto size = static_cast<std::uint64_t>(patch.Size());
  if (expected.Size != 0 && size != expected.Size) {
    throw EContentMismatch(patchPath, "size", std::to_string(expected.Size), std::to_string(size));
  }
  if (expected.Sha256.empty()) return;
  Sha256Hasher hasher;
  std::vector<char> buffer(kReadSize);
  while (const std::size_t got = patch.Read(buffer.data(), buffer.size())) {
    hasher.Update(buffer.data(), got);
  }
  const std::string actual = Sha256ToHex(hasher.Final());
  if (!SameDigest(actual, expected.Sha256)) {
    throw EContentMismatch(patchPath, "SHA-256", expected.Sha256, actual);
  }
  // Hashing leaves the stream at its end, and the header is to be read from the start.
  patch.SetPosition(0);
}

TFileStream& FileOf(TReplacementFile& replacement) {
  return dynamic_cast<TFileStream&>(replacement.Stream());
}

}  // namespace

std::unique_ptr<TReplacementFile> ApplyPatchChecked(
    const std::string& patchPath, const std::string& oldPath, const std::string& destPath,
    const PatchCheck& patch, const ContentCheck& expected, const PatchProgress& progress,
    TWriteRoom* room) {
  TConsumedSource source(patchPath);
  TStream& stream = source.Stream();
  CheckPatch(stream, patchPath, patch);
  const auto patchSize = static_cast<std::uint64_t>(stream.Size());
  const TMappedFile old = TMappedFile::MapForReading(oldPath);
  const PatchHeader header = ReadPatchHeader(stream, patchSize, old.Size());
  // The limit is tested on the header's figure, before a file is made or room is taken.
  if (expected.MaxSize != 0 && header.NewSize > expected.MaxSize) {
    throw EContentTooLarge("Patched content larger than " + std::to_string(expected.MaxSize) +
                           " bytes");
  }

  auto destination = std::make_unique<TReplacementFile>(destPath);
  if (room != nullptr) {
    room->Claim(header.NewSize);
  } else {
    RequireRoomFor(destination->Stream(), header.NewSize);
  }
  TMappedFile mapped = TMappedFile::MapForWriting(FileOf(*destination), header.NewSize);
  TPatchOutput output(mapped, old, !expected.Sha256.empty());
  TPatchInput input(stream);
  TSegmentDecoder decoder(old, input, output, [&](std::uint64_t read) {
    if (progress) progress(read, patchSize);
  });
  // Segments lie back to back in the new file: with lengths 100 and 50 they start at 0 and 100.
  std::uint64_t newOffset = 0;
  for (std::size_t i = 0; i < header.Segments.size(); ++i) {
    decoder.Decode(header.Segments[i], i, newOffset);
    newOffset += header.Segments[i].NewLength;
  }
  // A mismatch throws here and destination is dropped. The mapping is a local, so it is gone
  // before the caller can commit the replacement.
  VerifyDigests(destPath, expected, output.Finish());
  return destination;
}

}  // namespace tarn
