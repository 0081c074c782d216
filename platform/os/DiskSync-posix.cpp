/*
 * Opens the path read-only, which is enough for fsync and works for a folder too, and raises a
 * failure of either step.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/DiskSync.h"
#include "platform/os/Errors.h"
#include "platform/os/FileDescriptor.h"
#include "platform/os/Paths.h"

namespace tarn {

void SyncToDisk(std::string_view systemPath) {
  const TFileDescriptor fd(::open(ToNativePath(systemPath).c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0) throw EInOutError(errno);
  if (::fsync(fd.Get()) != 0) throw EInOutError(errno);
}

}  // namespace tarn
