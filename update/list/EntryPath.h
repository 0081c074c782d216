#pragma once

#include <string_view>

namespace tarn {

// Whether a relative path from the patch list stays inside the game
// directory: not empty, not starting with "\" or "/", no drive colon, no
// empty, "." or ".." component (split on both "\" and "/"), no control character.
bool IsSafeEntryPath(std::string_view path);

}  // namespace tarn
