/*
 * Runs a file's content through one MD5 context; when ReadFileContent hands over nothing, MD5Final
 * yields the empty digest.
 */
#include "support/FileContent.h"
#include "support/Md5.h"

namespace tarn {

MD5Digest DigestFile(std::string_view path) {
  MD5Context context;
  MD5Init(context);
  ReadFileContent(path, [&context](const std::uint8_t* data, std::size_t size) {
    MD5Update(context, data, static_cast<std::uint32_t>(size));
  });
  return MD5Final(context);
}

}  // namespace tarn
