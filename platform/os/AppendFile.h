#pragma once

#include <filesystem>
#include <string_view>

namespace tarn {

// Adds bytes at the end of a file, creating it, in one write that another
// process appending to the same file can neither split nor overwrite (two
// launchers share one log). Never follows a link at the name. Throws
// EFCreateError or EInOutError.
void AppendToFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace tarn
