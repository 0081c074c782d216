/*
 * Fills the global LauncherSettings from section "main" of options.ini in the current directory.
 * LoadSettings makes a new object before it looks for the file, so after a false return the
 * pointer is set and holds BaseDir and the defaults.
 */
#include "app/LauncherSettings.h"

#include <utility>

#include "platform/os/Paths.h"
#include "platform/os/Profile.h"

namespace tarn {

std::unique_ptr<TLauncherSettings> LauncherSettings;

bool LoadSettings() {
  LauncherSettings = std::make_unique<TLauncherSettings>();
  auto& settings = *LauncherSettings;
  settings.BaseDir = GetCurrentDir() + "\\";

  const std::string optionsPath = settings.BaseDir + kOptionsFileName;
  if (!FileExists(optionsPath)) return false;

  const TIniFile ini(optionsPath);
  const auto read = [&ini](const char* key, const char* absent = "") {
    return ini.ReadString("main", key, absent);
  };
  settings.LauncherTitle = read("LauncherTitle");
  settings.PatchUrl = read("PatchUrl");
  settings.WebUrl = read("WebUrl");
  settings.ForumUrl = read("ForumUrl");
  settings.FeaturesUrl = read("FeaturesUrl");
  settings.FacebookUrl = read("FacebookUrl");
  settings.TrayIconName = read("TrayIconName");
  settings.StartFile = read("StartFile", kDefaultStartFile);
  settings.PublicKey = ini.ReadOptionalString("main", "PublicKey");
  // An absent key reads as an empty string, so the default channel gives way only to a non-empty
  // one.
  if (auto channel = read("Channel"); !channel.empty()) settings.Channel = std::move(channel);
  return true;
}

}  // namespace tarn
