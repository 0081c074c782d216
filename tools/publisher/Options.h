#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::publish {

struct PublishOptions {
  std::filesystem::path gameDir;
  std::filesystem::path outputDir;
  std::int32_t rev = 1;
  std::string selfName;  // empty: the list has no "self" block
  std::vector<std::string> criticalPatterns;
  unsigned jobs = 0;                         // 0: one per processor
  std::string uploadTarget;                  // rclone REMOTE:PATH; empty: no upload
  std::filesystem::path signingKey;          // empty: the list is not signed
  std::string channel;                       // of a signed list; empty: the default
  std::optional<std::uint32_t> expiresDays;  // a signed list expires that long after publishing
  unsigned deltaHistory = 3;                 // versions patched from; 0: no patches
};

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The command line without the program name; nothing when help was asked
// for. Raises UsageError for anything it cannot take.
std::optional<PublishOptions> ParseOptions(const std::vector<std::string_view>& args);

// "keygen KEYFILE": the key file to create. Nothing when args is no keygen
// command; UsageError when it is one but malformed.
std::optional<std::filesystem::path> ParseKeygen(const std::vector<std::string_view>& args);

std::string HelpText();

}  // namespace tarn::publish
