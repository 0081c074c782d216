#pragma once

#include <memory>
#include <optional>
#include <string>

#include "update/list/SignedListContent.h"

namespace tarn {

inline constexpr const char* kOptionsFileName = "options.ini";
inline constexpr const char* kDefaultStartFile = "system\\tarn.exe";

// What options.ini says, read once at start. Filled on the window thread
// before any worker exists, read-only after.
struct TLauncherSettings {
  std::string BaseDir;  // the current directory followed by "\"
  std::string LauncherTitle;
  std::string PatchUrl;  // one address, or several separated by spaces (mirrors)
  std::string WebUrl;
  std::string ForumUrl;
  std::string FeaturesUrl;
  std::string FacebookUrl;
  std::string TrayIconName;
  std::string StartFile = kDefaultStartFile;
  // The key patch lists must be signed with; absent: lists are not
  // verified. Present but empty is kept as such: the run refuses it.
  std::optional<std::string> PublicKey;
  // The channel a signed list must belong to; absent or empty: the default.
  std::string Channel = std::string(kDefaultChannel);
};

// Creates LauncherSettings from options.ini in the current directory; false
// (and BaseDir alone) when there is no such file.
bool LoadSettings();

extern std::unique_ptr<TLauncherSettings> LauncherSettings;

}  // namespace tarn
