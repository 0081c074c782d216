// A downloaded patch as applying reads it: the header, then every segment's
// frame decoded against a fixed old file into a temporary that is never put
// in place. Whatever the bytes, applying ends in a result or an error and
// leaves nothing but the old file behind.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "update/delta/ApplyPatch.h"

namespace {

namespace fs = std::filesystem;
using tarn::fuzz::Expect;

// Enough for several segments of the seeds; a header claiming more is
// refused before anything is allocated.
constexpr std::uint64_t kMaxOutput = 1024 * 1024;

// The old file the seeds were made against: 64 KiB of text with numbers.
std::string OldContent() {
  std::string content;
  for (unsigned i = 0; content.size() < 64 * 1024; ++i) {
    content += "record " + std::to_string(i * 2654435761u % 100000) + " of the old file\n";
  }
  content.resize(64 * 1024);
  return content;
}

struct Folder {
  fs::path Path;
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "tarn-fuzz-patch-XXXXXX").string();
    Expect(::mkdtemp(pattern.data()) != nullptr, "a temporary folder");
    Path = pattern;
    std::ofstream(Path / "old", std::ios::binary) << OldContent();
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(Path, ignored);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Folder folder;
  const fs::path patch = folder.Path / "patch";
  std::ofstream(patch, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  try {
    tarn::ApplyPatchChecked(patch.string(), (folder.Path / "old").string(),
                            (folder.Path / "new").string(), {}, {{}, {}, kMaxOutput}, nullptr);
  } catch (const tarn::Exception&) {
  }
  Expect(!fs::exists(patch), "the patch is consumed");
  Expect(fs::file_size(folder.Path / "old") == 64 * 1024, "the old file stays");
  Expect(std::distance(fs::directory_iterator(folder.Path), fs::directory_iterator()) == 1,
         "nothing is left beside the old file");
  return 0;
}
