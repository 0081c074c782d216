#pragma once

// The system's paths use "\" between directory levels (and directories end in
// "\"); this is the one place where they meet the operating system's "/".

#include <filesystem>
#include <string>
#include <string_view>

namespace tarn {

// "\" becomes "/"; nothing else changes.
std::filesystem::path ToNativePath(std::string_view systemPath);

// The process's current directory as the platform reports it, e.g.
// "/home/u/game" or "/" (no trailing separator except at the root).
std::string GetCurrentDir();

// Raises EInOutError with errno when the directory cannot be entered.
void SetCurrentDir(std::string_view systemPath);

bool FileExists(std::string_view systemPath);  // a regular file (or link to one)
bool DirectoryExists(std::string_view systemPath);

// Creates the directory and every missing parent; raises EInOutError on failure.
void ForceDirectories(std::string_view systemPath);

// Removes a file; false when it could not be removed.
bool DeleteFile(std::string_view systemPath);

// Everything up to and including the last "\" (empty when there is none).
std::string ExtractFilePath(std::string_view systemPath);
// Everything after the last "\".
std::string ExtractFileName(std::string_view systemPath);

}  // namespace tarn
