#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/os/Stream.h"

namespace tarn {

enum class TFileMode {
  fmOpenRead,       // existing file, reading only
  fmOpenReadWrite,  // existing file, reading and writing
  fmCreate,         // created, or truncated when present; reading and writing; a
                    // symbolic link at the name is replaced, not followed
};

// A stream over one open file. Paths are in the system's form ("\" allowed).
// Open failures raise EFOpenError / EFCreateError, read and write failures
// EInOutError, all carrying errno.
class TFileStream : public TStream {
 public:
  TFileStream(std::string_view path, TFileMode mode, mode_t createPermissions = 0666);
  ~TFileStream() override;

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;

  // Closes now, reporting a failed close (deferred write errors) as EInOutError.
  void Close();
  int Handle() const { return fd_; }
  const std::string& FileName() const { return fileName_; }

 private:
  std::string fileName_;
  int fd_ = -1;
};

}  // namespace tarn
