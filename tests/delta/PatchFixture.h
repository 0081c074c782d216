#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "update/delta/make/PatchMaker.h"

namespace tarn::test {

// base with a few edits of every kind spread over it: bytes overwritten,
// inserted and deleted. The same for the same seed.
std::string Edited(std::string_view base, std::uint32_t seed = 7, int edits = 12);

// A patch from old to updated written at path, as the publisher makes one.
void WritePatch(const std::filesystem::path& path, std::string_view old, std::string_view updated,
                const PatchOptions& options = {});

std::string Md5Hex(std::string_view data);

// Applies patch to a file of old content under dir, expecting a result of
// expected's MD5: the file's content after, or "refused: " and the reason,
// after checking that the old file stayed.
std::string ApplyOrRefusal(const std::filesystem::path& dir, const std::string& old,
                           const std::string& patch, const std::string& expected);

}  // namespace tarn::test
