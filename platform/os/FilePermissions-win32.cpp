/*
 * Does nothing on Windows and leaves both of its arguments unused.
 */
#include "platform/os/FilePermissions.h"

namespace tarn {

void ApplyReplacementPermissions(const TFileStream& /*replacement*/,
                                 const std::filesystem::path& /*target*/) {}

}  // namespace tarn
