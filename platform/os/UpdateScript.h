#pragma once

#include <string_view>

#include "platform/os/Errors.h"

namespace tarn {

// The name handed to WriteUpdateScript cannot safely stand bare in the script.
class EUnsafeScriptName : public Exception {
 public:
  explicit EUnsafeScriptName(std::string_view name);
};

// The game folder's path cannot stand quoted in the script.
class EUnsafeScriptFolder : public Exception {
 public:
  explicit EUnsafeScriptFolder(std::string_view folder);
};

// A folder path that the script's quoted del lines can carry: no '"' and no
// control character.
bool IsScriptableFolder(std::string_view folder);

// A bare file name that the script can use unquoted: not empty, no "\", "/" or
// ":", no control character and none of & | < > ^ % " ( ). Spaces are allowed.
// The name comes from the patch server, so it is checked before any use.
bool IsSafeScriptName(std::string_view name);

// Writes Update.bat in the current directory, replacing any earlier one: it
// ends the running program called name, swaps in name + ".New" when that file
// is present, starts name again and deletes itself. Raises EUnsafeScriptName
// (writing nothing) for an unsafe name, EUnsafeScriptFolder for a current
// directory the script cannot name, EInOutError when writing fails.
void WriteUpdateScript(std::string_view name);

}  // namespace tarn
