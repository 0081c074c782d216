#pragma once

// INI files read and written with the semantics of the platform's profile
// strings: section and key names compare case-insensitively, the first match
// wins, a missing section or key gives the default, a key present with an empty
// value gives "", and a value comes back with at most 2047 characters.

#include <string>
#include <string_view>

// windows.h, should a system header bring it in, names two of its functions
// like ours by macros.
#undef GetPrivateProfileString
#undef WritePrivateProfileString

namespace tarn {

inline constexpr std::size_t kProfileValueLimit = 2047;

// Where a bare file name (no directory part) lives: $XDG_CONFIG_HOME, else
// ~/.config (%APPDATA% on Windows), in a folder named after the application.
std::string ProfileDefaultDirectory();

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::string_view fileName);

// Adds or replaces the key, creating the file and section as needed; false when
// the file cannot be written.
bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, std::string_view fileName);

// The INI file object of the component library.
class TIniFile {
 public:
  explicit TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue) const;
  // Raises EIniFileException "Unable to write to <file name>".
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  const std::string& FileName() const { return fileName_; }

 private:
  std::string fileName_;
};

}  // namespace tarn
