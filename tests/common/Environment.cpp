/*
 * Redirects the state folder through its environment variable; the scoped form remembers the old
 * value, or that there was none, and restores that.
 */
#include "tests/common/Environment.h"

#include <cstdlib>

namespace tarn::test {

void UseStateFolder(const std::filesystem::path& folder) {
  SetVariable(StateFolderVariable(), folder.string());
}

ScopedStateFolder::ScopedStateFolder(const std::filesystem::path& folder) {
  if (const char* value = std::getenv(StateFolderVariable())) previous_ = value;
  UseStateFolder(folder);
}

ScopedStateFolder::~ScopedStateFolder() {
  if (previous_) {
    SetVariable(StateFolderVariable(), *previous_);
  } else {
    UnsetVariable(StateFolderVariable());
  }
}

}  // namespace tarn::test
