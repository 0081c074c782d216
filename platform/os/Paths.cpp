/*
 * Splits a path after its last "\", so that folder and name joined give it back: "a\b.txt" becomes
 * "a\" and "b.txt", while "a\" has an empty name.
 */
#include "platform/os/Paths.h"

namespace tarn {

std::string ExtractFilePath(std::string_view systemPath) {
  const auto slash = systemPath.rfind('\\');
  return slash == std::string_view::npos ? std::string()
                                         : std::string(systemPath.substr(0, slash + 1));
}

std::string ExtractFileName(std::string_view systemPath) {
  const auto slash = systemPath.rfind('\\');
  return std::string(slash == std::string_view::npos ? systemPath : systemPath.substr(slash + 1));
}

}  // namespace tarn
