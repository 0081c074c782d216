#include "update/install/UnpackChecked.h"

#include <bzlib.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/os/FileStream.h"
#include "platform/os/Paths.h"
#include "support/BackgroundDigests.h"
#include "support/Md5.h"
#include "support/RunLog.h"
#include "update/bzip2/BZip2Decoder.h"
#include "update/bzip2/BZip2Stream.h"
#include "update/install/ConsumedSource.h"
#include "update/install/OutputGuard.h"
#include "update/install/ReplacementFile.h"
#include "update/list/PatchList.h"

namespace tarn {
namespace {

constexpr std::size_t kCopyBufferSize = 256 * 1024;
constexpr const char* kDecoderSwitch = "TARN_BZIP2_DECODER";
constexpr std::string_view kLibraryOnly = "libbz2";

// TARN_BZIP2_DECODER=libbz2 leaves every file to libbz2: a way out in the
// field, should the fast decoder ever be at fault.
bool FastDecoderWanted() {
  const char* choice = std::getenv(kDecoderSwitch);
  if (choice == nullptr || choice != kLibraryOnly) return true;
  static std::once_flag said;
  std::call_once(said, [] {
    LogLine(std::string("fast bzip2 decoder off: ") + kDecoderSwitch + "=" +
            std::string(kLibraryOnly));
  });
  return false;
}

std::string NameOf(const TStream& source) {
  const auto* file = dynamic_cast<const TFileStream*>(&source);
  return file != nullptr ? file->FileName() : "a stream";
}

// Back to start, and nothing after it: what libbz2 writes next is all there is.
void RewindTo(TStream& destination, std::int64_t start) {
  destination.SetPosition(start);
  if (auto* file = dynamic_cast<TFileStream*>(&destination)) file->SetSize(start);
}

// Copies and digests in one pass, so the check costs no second read; the
// digest runs beside the unpacking, which keeps one core busy by itself.
TBackgroundDigests::Hex CopyAll(TStream& from, TStream& to, std::uint64_t maxSize, bool withSha256,
                                TWriteRoom* room) {
  std::vector<char> buffer(kCopyBufferSize);
  TBackgroundDigests digest(withSha256);
  TOutputGuard guard(to, maxSize, room);
  for (;;) {
    const std::size_t got = from.Read(buffer.data(), buffer.size());
    if (got == 0) return digest.Finish();
    guard.Wrote(got);
    digest.Add(buffer.data(), got);
    to.WriteBuffer(buffer.data(), got);
  }
}

TBackgroundDigests::Hex DecompressWithLibrary(TStream& source, TStream& destination,
                                              std::uint64_t maxSize, bool withSha256,
                                              const std::function<void()>& onStep,
                                              TWriteRoom* room) {
  TBZDecompressionStream decompressor(source);
  if (onStep) decompressor.OnProgress = [&onStep](TStream*) { onStep(); };
  auto digests = CopyAll(decompressor, destination, maxSize, withSha256, room);
  // A source that ends before the end marker is a broken download, not a
  // short file.
  if (!decompressor.EndOfStreamReached()) {
    throw EBZCompressionError(BZip2ErrorText(BZ_UNEXPECTED_EOF));
  }
  return digests;
}

// The fast decoder's result, or nothing when it declined the data.
std::optional<TBackgroundDigests::Hex> DecompressFast(TStream& source, TStream& destination,
                                                      std::uint64_t maxSize, bool withSha256,
                                                      const std::function<void()>& onStep,
                                                      TWriteRoom* room) {
  try {
    TBZip2Decoder decoder(source, onStep);
    return CopyAll(decoder, destination, maxSize, withSha256, room);
  } catch (const EBZip2Declined& declined) {
    // Damaged or unusual data: libbz2 reads it again from the start, and
    // either unpacks it or names the fault as it always has. Said each
    // time, so that a publisher's encoder that is always declined shows.
    LogLine("fast bzip2 decoder declined " + NameOf(source) + ": " + declined.Text() +
            "; unpacking it with libbz2");
    return std::nullopt;
  }
}

}  // namespace

TBackgroundDigests::Hex DecompressChecked(TStream& source, TStream& destination,
                                          std::uint64_t maxSize, bool withSha256,
                                          const std::function<void()>& onStep, TWriteRoom* room) {
  const std::int64_t sourceStart = source.Position();
  const std::int64_t destinationStart = destination.Position();
  if (FastDecoderWanted()) {
    if (auto digests = DecompressFast(source, destination, maxSize, withSha256, onStep, room)) {
      return *digests;
    }
    source.SetPosition(sourceStart);
    RewindTo(destination, destinationStart);
  }
  return DecompressWithLibrary(source, destination, maxSize, withSha256, onStep, room);
}

void VerifyDigests(const std::string& destPath, const ContentCheck& expected,
                   const TBackgroundDigests::Hex& digests) {
  if (!expected.Md5.empty() && !SameDigest(digests.Md5, expected.Md5)) {
    throw EContentMismatch(destPath, "MD5", expected.Md5, digests.Md5);
  }
  if (!expected.Sha256.empty() && !SameDigest(digests.Sha256, expected.Sha256)) {
    throw EContentMismatch(destPath, "SHA-256", expected.Sha256, digests.Sha256);
  }
}

std::unique_ptr<TReplacementFile> UnpackChecked(
    const std::string& sourcePath, const std::string& destPath, const ContentCheck& expected,
    const std::function<void(std::uint64_t consumed, std::uint64_t size)>& progress,
    TWriteRoom* room) {
  TConsumedSource source(sourcePath);
  auto destination = std::make_unique<TReplacementFile>(destPath);
  TStream& compressed = source.Stream();
  const auto size = static_cast<std::uint64_t>(compressed.Size());
  std::function<void()> onStep;
  if (progress) {
    // Once the source is open, before the first step: whoever shows it knows its size.
    progress(0, size);
    onStep = [&] { progress(static_cast<std::uint64_t>(compressed.Position()), size); };
  }
  const auto digests = DecompressChecked(compressed, destination->Stream(), expected.MaxSize,
                                         !expected.Sha256.empty(), onStep, room);
  VerifyDigests(destPath, expected, digests);
  return destination;
}

}  // namespace tarn
