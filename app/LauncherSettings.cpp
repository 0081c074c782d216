#include "app/LauncherSettings.h"

#include "platform/os/Paths.h"
#include "platform/os/Profile.h"

namespace tarn {

std::unique_ptr<TLauncherSettings> LauncherSettings;

const std::string& Setting(SettingSlot slot) {
  static const std::string kNone;
  const auto index = static_cast<std::size_t>(slot);
  return LauncherSettings && index < LauncherSettings->size() ? (*LauncherSettings)[index] : kNone;
}

bool LoadSettings() {
  LauncherSettings = std::make_unique<TLauncherSettings>();
  auto& settings = *LauncherSettings;
  settings.push_back(GetCurrentDir() + "\\");

  const std::string optionsPath = settings[0] + kOptionsFileName;
  if (!FileExists(optionsPath)) return false;

  const TIniFile ini(optionsPath);
  for (const char* key : {"LauncherTitle", "PatchUrl", "WebUrl", "ForumUrl", "FeaturesUrl",
                          "FacebookUrl", "TrayIconName"}) {
    settings.push_back(ini.ReadString("main", key, ""));
  }
  settings.push_back(ini.ReadString("main", "StartFile", kDefaultStartFile));
  settings.push_back(ini.ReadString("main", "PublicKey", ""));
  return true;
}

}  // namespace tarn
