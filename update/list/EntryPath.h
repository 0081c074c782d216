#pragma once

#include <string_view>

namespace tarn {

// Whether a relative path from the patch list stays inside the game
// directory: not empty, not starting with "\" or "/", no drive colon, no
// empty, "." or ".." component (split on both "\" and "/"), no control
// character, and where names open devices, no component that names one.
bool IsSafeEntryPath(std::string_view path);

// Whether Windows opens a device, in any folder, for a file of this name:
// "con", "NUL.txt", "com1 .log", "lpt" with a superscript digit (any case,
// any extension).
// Reading "con" would wait for the console's input.
bool NamesWindowsDevice(std::string_view name);

}  // namespace tarn
