/*
 * Runs the openssl command through a pipe and takes the digest from the start of its output.
 */
#include "tests/common/OracleMd5.h"

#include <cstdio>
#include <stdexcept>

namespace tarn::test {

std::string OracleMd5(const std::filesystem::path& path) {
  const std::string command = "openssl dgst -md5 -r '" + path.string() + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run openssl");
  // The zeroed 33rd byte terminates the 32 digits that fread stores.
  char line[33] = {};
  const std::size_t got = std::fread(line, 1, 32, pipe);
  if (::pclose(pipe) != 0 || got != 32) throw std::runtime_error("openssl dgst failed");
  return line;
}

}  // namespace tarn::test
