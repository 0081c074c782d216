#include "update/install/ReplacementFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string_view>

#include "platform/os/Errors.h"
#include "platform/os/Paths.h"
#include "support/CreatedFiles.h"

namespace tarn {
namespace {

constexpr mode_t kPermissionBits = 0777;
constexpr mode_t kExecuteBits = 0111;
constexpr int kNameAttempts = 100;

std::string RandomSuffix() {
  static constexpr std::string_view kChars =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::minstd_rand generator{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, kChars.size() - 1);
  std::string suffix(6, ' ');
  for (char& c : suffix) c = kChars[pick(generator)];
  return suffix;
}

// ".name.XXXXXX": hidden beside the file it will replace.
std::string TemporaryName(const std::string& name) {
  std::string temporary;
  temporary.append(".").append(name).append(".").append(RandomSuffix());
  return temporary;
}

bool StartsLikeProgram(int fd) {
  char head[4] = {};
  const ssize_t got = ::pread(fd, head, sizeof head, 0);
  const std::string_view start(head, got > 0 ? static_cast<std::size_t>(got) : 0);
  return start.starts_with("\177ELF") || start.starts_with("#!");
}

}  // namespace

TReplacementFile::TReplacementFile(std::string_view targetPath)
    : targetName_(targetPath), target_(ToNativePath(targetPath)) {
  CreateTemporary();
}

TReplacementFile::~TReplacementFile() {
  if (committed_) return;
  stream_.reset();
  ::unlink(temporary_.c_str());
  NoteGone(temporary_);
}

void TReplacementFile::CreateTemporary() {
  // Created with every permission bit the umask allows, so that a new file
  // can be given the default bits later without reading the umask.
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    temporary_ = target_.parent_path() / TemporaryName(target_.filename().string());
    // A name someone else took is never noted as ours.
    struct stat taken {};
    if (::lstat(temporary_.c_str(), &taken) == 0) continue;
    NoteCreating(temporary_);
    const int fd =
        ::open(temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kPermissionBits);
    if (fd >= 0) {
      ::close(fd);
      OpenTemporary();
      return;
    }
    const int error = errno;
    NoteGone(temporary_);
    if (error != EEXIST) throw EFCreateError(targetName_, error);
  }
  throw EFCreateError(targetName_, EEXIST);
}

void TReplacementFile::OpenTemporary() {
  try {
    stream_.emplace(temporary_.string(), TFileMode::fmOpenReadWrite);
  } catch (...) {
    ::unlink(temporary_.c_str());
    NoteGone(temporary_);
    throw;
  }
}

void TReplacementFile::ApplyPermissions() {
  const int fd = stream_->Handle();
  struct stat info {};
  mode_t mode = 0;
  // lstat: a link at the target is replaced by a regular file with the
  // default bits, not given the bits of whatever it pointed at.
  if (::lstat(target_.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    mode = info.st_mode & kPermissionBits;
  } else {
    if (::fstat(fd, &info) != 0) throw EInOutError(errno);
    mode = info.st_mode & kPermissionBits;
    if (!StartsLikeProgram(fd)) mode &= ~kExecuteBits;
  }
  if (::fchmod(fd, mode) != 0) throw EInOutError(errno);
}

void TReplacementFile::Commit() {
  ApplyPermissions();
  stream_->Close();
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    throw EFCreateError(targetName_, errno);
  }
  committed_ = true;
  NoteGone(temporary_);
}

}  // namespace tarn
