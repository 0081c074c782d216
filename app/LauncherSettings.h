#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tarn {

// The configuration strings, stored by slot number in this order.
// Filled once on the window thread before any worker exists, read-only after.
using TLauncherSettings = std::vector<std::string>;

enum class SettingSlot : std::size_t {
  BaseDir,  // current directory + "\"
  LauncherTitle,
  PatchUrl,
  WebUrl,
  ForumUrl,
  FeaturesUrl,
  FacebookUrl,
  TrayIconName,
  StartFile,  // "system\tarn.exe" when absent
  PublicKey,  // the key patch lists must be signed with; empty: lists are not verified
};

// The slot's value; empty when the settings hold no such slot.
const std::string& Setting(SettingSlot slot);

inline constexpr const char* kOptionsFileName = "options.ini";
inline constexpr const char* kDefaultStartFile = "system\\tarn.exe";

// Creates LauncherSettings from options.ini in the current directory; false
// (and slot 0 alone) when there is no such file.
bool LoadSettings();

extern std::unique_ptr<TLauncherSettings> LauncherSettings;

}  // namespace tarn
