#pragma once

// The system's paths use "\" between directory levels (and directories end in
// "\"); this is the one place where they meet the operating system's "/".
// On Windows "\" is the native separator already, and strings are UTF-8.

#include <filesystem>
#include <string>
#include <string_view>

// windows.h, should a system header bring it in, names one of its functions
// DeleteFile by a macro.
#undef DeleteFile

namespace tarn {

// "\" becomes "/"; nothing else changes (on Windows nothing at all).
std::filesystem::path ToNativePath(std::string_view systemPath);
// The way back: a native path as the system's string.
std::string FromNativePath(const std::filesystem::path& nativePath);

// The process's current directory as the platform reports it, e.g.
// "/home/u/game" or "/" (no trailing separator except at the root); on
// Windows "C:\game" or "C:\".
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

// Everything up to and including the last "\" (empty when there is none).
std::string ExtractFilePath(std::string_view systemPath);
// Everything after the last "\".
std::string ExtractFileName(std::string_view systemPath);

}  // namespace tarn
