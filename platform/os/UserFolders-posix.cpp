#include <cstdlib>
#include <string>

#include "platform/os/UserFolders.h"

namespace tarn {
namespace {

// A relative value is invalid by the base directory rules and is ignored.
const char* AbsoluteVariable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value == '/' ? value : nullptr;
}

std::string Home() {
  const char* home = std::getenv("HOME");
  return home != nullptr ? home : "";
}

}  // namespace

std::filesystem::path UserConfigurationFolder() {
  if (const char* xdg = AbsoluteVariable("XDG_CONFIG_HOME")) return xdg;
  return Home() + "/.config";
}

std::filesystem::path UserStateFolder() {
  if (const char* xdg = AbsoluteVariable("XDG_STATE_HOME")) return xdg;
  return std::filesystem::path(Home()) / ".local/state";
}

}  // namespace tarn
