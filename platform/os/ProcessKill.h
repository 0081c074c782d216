#pragma once

#include <filesystem>

namespace tarn {

// Sends SIGKILL to every process of this user whose executable is the file
// at executable (also after that file was replaced or deleted), except the
// calling process. A program of the same name elsewhere is left alone.
// Returns how many were signalled.
int KillProcessesRunning(const std::filesystem::path& executable);

}  // namespace tarn
