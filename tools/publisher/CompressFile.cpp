/*
 * Reads a file once in pieces of up to 1 MiB and feeds each to an MD5, a SHA-256 and the bzip2
 * writer, so a large file never has to fit in memory.
 */
#include "tools/publisher/CompressFile.h"

#include <vector>

#include "support/Md5.h"
#include "support/Sha256File.h"
#include "tools/publisher/BZip2Writer.h"
#include "tools/publisher/FileHandle.h"

namespace tarn::publish {

CompressedCopy CompressFile(const std::filesystem::path& source,
                            const std::filesystem::path& target,
                            const std::function<void(std::size_t)>& onRead) {
  constexpr std::size_t kReadSize = 1 << 20;
  FileHandle input = FileHandle::OpenForReading(source);
  BZip2Writer output(target);
  MD5Context md5;
  MD5Init(md5);
  Sha256Hasher sha256;
  std::vector<char> buffer(kReadSize);
  // Read returning 0 ends the loop; an empty source still yields a valid, empty stream.
  while (const std::size_t n = input.Read(buffer)) {
    MD5Update(md5, buffer.data(), static_cast<std::uint32_t>(n));
    sha256.Update(buffer.data(), n);
    output.Write(std::string_view(buffer.data(), n));
    onRead(n);
  }
  CompressedCopy copy;
  // Finish goes first: the last compressed bytes are written there, and the copy's digest must
  // include them.
  copy.compressedSize = output.Finish();
  copy.copySha256 = output.WrittenSha256();
  copy.digest = DigestToHex(MD5Final(md5));
  copy.sha256 = Sha256ToHex(sha256.Final());
  return copy;
}

}  // namespace tarn::publish
