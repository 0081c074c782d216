#pragma once

#include <filesystem>
#include <string>

namespace tarn::test {

// A small file system of its own (tmpfs) mounted at a folder for one scope,
// for tests of a full disk; where none can be mounted (not root), Mounted()
// is false and Reason() says why, for the test to skip.
class SmallDisk {
 public:
  SmallDisk(const std::filesystem::path& where, const char* options);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Reason() const { return reason_; }

 private:
  std::filesystem::path where_;
  bool mounted_ = false;
  std::string reason_;
};

}  // namespace tarn::test
