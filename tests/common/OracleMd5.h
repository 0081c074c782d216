#pragma once

#include <filesystem>
#include <string>

namespace tarn::test {

// The digest of a file as OpenSSL's command computes it, in lowercase hex.
std::string OracleMd5(const std::filesystem::path& path);

}  // namespace tarn::test
