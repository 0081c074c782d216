#include <array>
#include <cstdint>

#include "platform/os/FileStream.h"
#include "platform/os/Internet.h"
#include "platform/os/Paths.h"
#include "update/GFilesThread.h"

namespace tarn {
namespace {

constexpr const char* kUserAgent = "Ombrel_Updater";
constexpr std::size_t kReadSize = 1024;

// The bar's counter is 32 bits; a body past 2 GiB wraps it rather than
// overflowing.
std::int32_t AddBytes(std::int32_t value, std::size_t count) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) +
                                   static_cast<std::uint32_t>(count));
}

// Stores the body in localPath; false (and no file) when it broke off.
bool ReceiveBody(GFilesThread& worker, TInternetUrl& handle, const std::string& localPath,
                 bool reportProgress) {
  TFileStream file(localPath, TFileMode::fmCreate);
  std::array<char, kReadSize> buffer;
  std::size_t count = 0;
  bool intact = true;
  do {
    intact = handle.Read(buffer.data(), buffer.size(), count);
    file.WriteBuffer(buffer.data(), count);
    if (reportProgress) {
      worker.ProgressValue = AddBytes(worker.ProgressValue, count);
      worker.SetFilePosition();
    }
  } while (count != 0);
  file.Close();
  // Part of a body is no file at all: nothing later should mistake it for one.
  if (!intact) DeleteFile(localPath);
  return intact;
}

}  // namespace

bool GFilesThread::DownloadToFile(const std::string& url, const std::string& localPath,
                                  bool reportProgress) {
  bool result = false;
  ProgressValue = 0;
  {
    TInternet internet(kUserAgent);
    // The client keeps no cache, so there is no cache entry to drop.
    if (auto handle = internet.OpenUrl(url)) {
      result = ReceiveBody(*this, *handle, localPath, reportProgress);
    }
  }  // the URL handle closes before the root, also while an error passes through
  ProgressValue = 0;
  SetFilePosition();
  return result;
}

}  // namespace tarn
