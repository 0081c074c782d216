#pragma once

#include <filesystem>
#include <string_view>

namespace tarn::publish {

// A folder inside the output directory where new files are written before
// they are renamed into place (the same file system, so a rename is atomic).
// Emptied of any leftover at the start, removed with what is left in it when
// the object goes.
class Staging {
 public:
  explicit Staging(const std::filesystem::path& outputRoot);
  ~Staging();
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;

  std::filesystem::path PathFor(std::string_view name) const { return folder_ / name; }
  // A staged text file, closed.
  std::filesystem::path Stage(std::string_view name, std::string_view content) const;

 private:
  std::filesystem::path folder_;
};

// Moves a staged file to target, making target's folders first.
void Install(const std::filesystem::path& staged, const std::filesystem::path& target);

}  // namespace tarn::publish
