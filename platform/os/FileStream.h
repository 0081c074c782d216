#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/os/Stream.h"

namespace tarn {

enum class TFileMode {
  fmOpenRead,       // existing file, reading only
  fmOpenReadWrite,  // existing file, reading and writing
  fmCreate,         // created, or truncated when present; reading and writing; a
                    // symbolic link at the name is replaced, not followed
  fmCreateNew,      // created only where nothing is at the name; reading and writing
};

// A stream over one open file. Paths are in the system's form ("\" allowed).
// Open failures raise EFOpenError / EFCreateError, read and write failures
// EInOutError, all carrying the system's error code. Windows has no
// permission bits: createPermissions applies to POSIX systems only.
class TFileStream : public TStream {
 public:
  TFileStream(std::string_view path, TFileMode mode, mode_t createPermissions = 0666);
  ~TFileStream() override;

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;

  // Cuts the file, or extends it with zeros, to size bytes; the position
  // stays where it was.
  void SetSize(std::int64_t size);

  // Puts what was written on the disk itself, past the system's caches.
  void FlushToDisk();

  // Closes now, reporting a failed close (deferred write errors) as EInOutError.
  void Close();
  // Closes the file and gives it the name target (in the system's form),
  // replacing the file there. 0, or the system's error code when the rename
  // failed (the file keeps its name). On POSIX systems a failed close raises
  // before anything is renamed. Windows renames a file made by fmCreateNew
  // through its open handle and closes it after: the file is not opened again
  // by name, which under Wine is three more round trips to the server.
  int CloseAndRename(const std::filesystem::path& target);
  // The file descriptor, or the HANDLE on Windows; kNoHandle once closed.
  std::intptr_t Handle() const { return handle_; }
  const std::string& FileName() const { return fileName_; }

  static constexpr std::intptr_t kNoHandle = -1;

 private:
  std::string fileName_;
  std::intptr_t handle_ = kNoHandle;
};

}  // namespace tarn
