#pragma once

// The system's paths use "\" between directory levels (and directories end in
// "\"); this is the one place where they meet the operating system's "/".
// On Windows "\" is the native separator already, and strings are UTF-8.
// Elsewhere a folder name from the operating system is taken as it is, even
// when it holds a "\" (a folder unpacked from a zip made on Windows): in a
// system path such a "\" is written twice, which no list path and no path
// the system builds ever does.

#include <filesystem>
#include <string>
#include <string_view>

// windows.h, should a system header bring it in, names one of its functions
// DeleteFile by a macro.
#undef DeleteFile

namespace tarn {

// Read from the left, "\\" becomes "\" and any other "\" becomes "/";
// nothing else changes (on Windows nothing at all).
std::filesystem::path ToNativePath(std::string_view systemPath);
// The other way: a path from the operating system, each "\" written twice
// (on Windows as it is).
std::string FromNativePath(const std::filesystem::path& nativePath);

// The process's current directory as the platform reports it, in the
// system's form, e.g. "/home/u/game" or "/" (no trailing separator except at
// the root); on Windows "C:\game" or "C:\".
std::string GetCurrentDir();

// Raises EInOutError with the system's code when the directory cannot be entered.
void SetCurrentDir(std::string_view systemPath);

bool FileExists(std::string_view systemPath);  // a regular file (or link to one)
bool DirectoryExists(std::string_view systemPath);

// Creates the directory and every missing parent; raises EInOutError on failure.
void ForceDirectories(std::string_view systemPath);

// Removes a file; false when it could not be removed.
bool DeleteFile(std::string_view systemPath);

// Renames from to to, replacing a file there; 0, or the system's error code.
int RenameFile(const std::filesystem::path& from, const std::filesystem::path& to);

// Whether a file named like a device ("con", "nul.txt") opens that device in
// every folder, as on Windows, so that no game file may have such a name.
bool DeviceNamesOpenDevices();

// Everything up to and including the last "\" (empty when there is none).
std::string ExtractFilePath(std::string_view systemPath);
// Everything after the last "\".
std::string ExtractFileName(std::string_view systemPath);

}  // namespace tarn
