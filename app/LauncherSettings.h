#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tarn {

// The nine configuration strings read by slot number:
//   0 base directory (current directory + "\")   5 FeaturesUrl
//   1 LauncherTitle                              6 FacebookUrl
//   2 PatchUrl                                   7 TrayIconName
//   3 WebUrl                                     8 StartFile ("system\tarn.exe")
//   4 ForumUrl
// Filled once on the window thread before any worker exists, read-only after.
using TLauncherSettings = std::vector<std::string>;

inline constexpr const char* kOptionsFileName = "options.ini";
inline constexpr const char* kDefaultStartFile = "system\\tarn.exe";

// Creates LauncherSettings from options.ini in the current directory; false
// (and slot 0 alone) when there is no such file.
bool LoadSettings();

extern std::unique_ptr<TLauncherSettings> LauncherSettings;

}  // namespace tarn
