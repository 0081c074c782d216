#include <array>
#include <cstdint>
#include <vector>

#include "platform/os/FileStream.h"
#include "platform/os/Internet.h"
#include "platform/os/Paths.h"
#include "update/GFilesThread.h"

namespace tarn {
namespace {

constexpr const char* kUserAgent = "Ombrel_Updater";
constexpr std::size_t kReadSize = 1024;
// Reads are gathered before they reach the file: one system call per 1024
// bytes would cost more than the transfer itself.
constexpr std::size_t kWriteSize = 64 * 1024;

// The bar's counter is 32 bits; a body past 2 GiB wraps it rather than
// overflowing.
std::int32_t AddBytes(std::int32_t value, std::size_t count) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) +
                                   static_cast<std::uint32_t>(count));
}

// The local file, written in large pieces. What is still gathered when an
// error passes through is dropped with it.
class BodyFile {
 public:
  explicit BodyFile(const std::string& path) : file_(path, TFileMode::fmCreate) {
    gathered_.reserve(kWriteSize);
  }
  void Write(const char* data, std::size_t count) {
    if (gathered_.size() + count > kWriteSize) Flush();
    gathered_.insert(gathered_.end(), data, data + count);
  }
  void Close() {
    Flush();
    file_.Close();
  }

 private:
  void Flush() {
    file_.WriteBuffer(gathered_.data(), gathered_.size());
    gathered_.clear();
  }
  TFileStream file_;
  std::vector<char> gathered_;
};

// Stores the body in localPath; false (and no file) when it broke off.
bool ReceiveBody(GFilesThread& worker, TInternetUrl& handle, const std::string& localPath,
                 bool reportProgress) {
  BodyFile file(localPath);
  std::array<char, kReadSize> buffer;
  std::size_t count = 0;
  bool intact = true;
  do {
    intact = handle.Read(buffer.data(), buffer.size(), count);
    file.Write(buffer.data(), count);
    if (reportProgress) {
      worker.SetFilePosition(AddBytes(worker.ProgressValue, count));
    }
  } while (count != 0);
  file.Close();
  // Part of a body is no file at all: nothing later should mistake it for one.
  if (!intact) DeleteFile(localPath);
  return intact;
}

}  // namespace

DownloadOutcome GFilesThread::DownloadToFile(const std::string& url, const std::string& localPath,
                                             bool reportProgress) {
  DownloadOutcome result = DownloadOutcome::Failure("cannot connect to the server");
  ProgressValue = 0;
  {
    TInternet internet(kUserAgent);
    // The client keeps no cache, so there is no cache entry to drop.
    if (auto handle = internet.OpenUrl(url)) {
      result = ReceiveBody(*this, *handle, localPath, reportProgress)
                   ? DownloadOutcome::Saved()
                   : DownloadOutcome::Failure("the transfer broke off");
    }
  }  // the URL handle closes before the root, also while an error passes through
  SetFilePosition(0);
  return result;
}

}  // namespace tarn
