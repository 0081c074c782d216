#pragma once

#include <string_view>

#include "platform/os/Errors.h"

namespace tarn {

// The name handed to WriteUpdateScript cannot safely stand bare in the script.
class EUnsafeScriptName : public Exception {
 public:
  explicit EUnsafeScriptName(std::string_view name);
};

// A bare file name that the script can use unquoted: not empty, no "\", "/" or
// ":", no control character and none of & | < > ^ % " ( ). Spaces are allowed.
// The name comes from the patch server, so it is checked before any use.
bool IsSafeScriptName(std::string_view name);

// Writes Update.bat in the current directory, replacing any earlier one: it
// ends the running program called name, swaps in name + ".New" when that file
// is present, starts name again and deletes itself. Raises EUnsafeScriptName
// (writing nothing) for an unsafe name, EInOutError when writing fails.
void WriteUpdateScript(std::string_view name);

}  // namespace tarn
