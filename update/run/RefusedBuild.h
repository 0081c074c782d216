#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarn {

// The launcher build that a game folder's run refused because it did not
// start, kept in the state folder, so that later runs do not fetch the same
// build again until the list names another. One record per game folder,
// named after a digest of the folder's path.
class TRefusedBuild {
 public:
  TRefusedBuild(const std::filesystem::path& stateDirectory, std::string_view gameDir);

  // Why the build with this digest was refused, if it is the one refused.
  std::optional<std::string> Reason(std::string_view digest) const;
  // Never raises: without the record the build is fetched and tried again.
  void Remember(std::string_view digest, std::string_view reason) const;

 private:
  std::filesystem::path path_;
};

}  // namespace tarn
