/*
 * Keeps the folder where output files are written in full before Install renames them over their
 * targets. The constructor empties that folder, so an output directory can take only one Staging
 * at a time.
 */
#include "tools/publisher/Staging.h"

#include "tools/publisher/FileHandle.h"
#include "tools/publisher/ReservedNames.h"

namespace tarn::publish {
namespace fs = std::filesystem;

Staging::Staging(const fs::path& outputRoot) : folder_(outputRoot / kStagingName) {
  fs::remove_all(folder_);
  fs::create_directories(folder_);
}

Staging::~Staging() {
  std::error_code ignored;
  // The error_code overload keeps a failed clean-up from throwing out of the destructor.
  fs::remove_all(folder_, ignored);
}

fs::path Staging::Stage(std::string_view name, std::string_view content) const {
  fs::path path = PathFor(name);
  FileHandle file = FileHandle::Create(path);
  file.WriteAll(content);
  file.Close();
  return path;
}

void Install(const fs::path& staged, const fs::path& target) {
  fs::create_directories(target.parent_path());
  fs::rename(staged, target);
}

}  // namespace tarn::publish
