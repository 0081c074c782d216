#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tarn {

// The line of Update.bat that ends this launcher, called name in the
// script's folder, and no other process. Our own interpreter's
// "taskkill /IM name /F" ends only the program in the script's folder; the
// real command interpreter on Windows would end every process of that name
// on the machine, another game's launcher too, so there the line names this
// process: "taskkill /PID 1234 /F".
std::string EndLauncherCommand(std::string_view name);

// Sends SIGKILL to every process of this user whose executable is the file
// at executable (also after that file was replaced or deleted), except the
// calling process. A program of the same name elsewhere is left alone.
// Returns how many were signalled. POSIX systems only: the stand-in for the
// command interpreter uses it.
int KillProcessesRunning(const std::filesystem::path& executable);

}  // namespace tarn
