#include "tools/publisher/KeptCopies.h"

#include <iostream>
#include <system_error>

#include "support/Sha256File.h"
#include "tools/publisher/FileHandle.h"
#include "tools/publisher/ParallelFor.h"

namespace tarn::publish {
namespace fs = std::filesystem;

namespace {

std::string FileSha256(const fs::path& path) {
  constexpr std::size_t kReadSize = 1 << 20;
  FileHandle input = FileHandle::OpenForReading(path);
  Sha256Hasher sha256;
  std::vector<char> buffer(kReadSize);
  while (const std::size_t n = input.Read(buffer)) sha256.Update(buffer.data(), n);
  return Sha256ToHex(sha256.Final());
}

CopyFault FaultOf(const PlannedFile& file) {
  std::error_code error;
  const auto size = fs::file_size(file.copy, error);
  if (error) return CopyFault::kMissing;
  if (size != file.previous->compressedSize) return CopyFault::kDamaged;
  try {
    return FileSha256(file.copy) == file.previous->copySha256 ? CopyFault::kNone
                                                              : CopyFault::kDamaged;
  } catch (const std::system_error& failure) {
    // Made again, like any copy that is not what was written; the reason
    // is worth a line, as the file is there but something is wrong with it.
    std::cerr << "tarn-publish: " << failure.what() << "\n";
    return CopyFault::kDamaged;
  }
}

}  // namespace

void CheckKeptCopies(std::vector<PlannedFile>& files, unsigned jobs) {
  std::vector<PlannedFile*> kept;
  for (PlannedFile& file : files) {
    if (file.keepCopy) kept.push_back(&file);
  }
  ParallelFor(kept.size(), jobs, [&](std::size_t i) {
    PlannedFile& file = *kept[i];
    file.fault = FaultOf(file);
    file.keepCopy = file.fault == CopyFault::kNone;
  });
}

}  // namespace tarn::publish
