#pragma once

#include <filesystem>

#include "platform/os/FileStream.h"

namespace tarn {

// Gives replacement, the new content for the file at target, the permission
// bits target has; a new file (or one that replaces a link) gets the default
// bits, with execute permission only when it starts like a program. Raises
// EInOutError. Windows keeps no such bits: the new file takes its folder's.
void ApplyReplacementPermissions(const TFileStream& replacement,
                                 const std::filesystem::path& target);

}  // namespace tarn
