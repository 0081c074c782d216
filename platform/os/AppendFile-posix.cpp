#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/AppendFile.h"
#include "platform/os/Errors.h"
#include "platform/os/FileDescriptor.h"

namespace tarn {

void AppendToFile(const std::filesystem::path& path, std::string_view bytes) {
  const TFileDescriptor file(
      ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (file.Get() < 0) throw EFCreateError(path.string(), errno);
  const ssize_t written = ::write(file.Get(), bytes.data(), bytes.size());
  if (written < 0) throw EInOutError(errno);
  if (static_cast<std::size_t>(written) != bytes.size()) throw EInOutError(DiskFullError());
}

}  // namespace tarn
