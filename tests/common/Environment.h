#pragma once

// Environment variables for tests, the same calls on both systems.

#include <filesystem>
#include <optional>
#include <string>

namespace tarn::test {

void SetVariable(const char* name, const std::string& value);
void UnsetVariable(const char* name);

// The variable that names the user's state folder (XDG_STATE_HOME, or
// LOCALAPPDATA on Windows).
const char* StateFolderVariable();

// Points the user's state folder at folder: the launcher's state (the run
// log, the record of created files) then lands in folder / "TarnUpdater".
void UseStateFolder(const std::filesystem::path& folder);

// The same while the object lives; then the state folder is what it was.
class ScopedStateFolder {
 public:
  explicit ScopedStateFolder(const std::filesystem::path& folder);
  ~ScopedStateFolder();
  ScopedStateFolder(const ScopedStateFolder&) = delete;
  ScopedStateFolder& operator=(const ScopedStateFolder&) = delete;

 private:
  std::optional<std::string> previous_;
};

}  // namespace tarn::test
