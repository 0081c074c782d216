#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/Mutex.h"

namespace tarn {

// The MD5 of many local files, computed on every core: files are handed out
// in list order and their results read back in the same order, so that the
// check reports keep their sequence while the disk and the cores stay busy.
class TLocalDigests {
 public:
  struct Result {
    bool Exists = false;
    std::string Md5;  // lowercase hexadecimal; only when the file exists
  };

  // paths in the system's form; hashing starts at once.
  explicit TLocalDigests(std::vector<std::string> paths);
  ~TLocalDigests();
  TLocalDigests(const TLocalDigests&) = delete;
  TLocalDigests& operator=(const TLocalDigests&) = delete;

  // Waits for file index; raises what digesting it raised.
  Result Get(std::size_t index);

 private:
  struct Slot {
    bool Done = false;
    Result Found;
    std::exception_ptr Error;
  };
  void Work();

  std::vector<std::string> paths_;
  std::vector<Slot> slots_;
  TMutex mutex_;
  TConditionVariable done_;
  std::size_t next_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace tarn
