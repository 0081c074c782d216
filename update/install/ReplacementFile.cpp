#include "update/install/ReplacementFile.h"

#include <random>
#include <string_view>
#include <system_error>

#include "platform/os/Errors.h"
#include "platform/os/FilePermissions.h"
#include "platform/os/Paths.h"
#include "support/CreatedFiles.h"

namespace tarn {
namespace {

constexpr mode_t kPermissionBits = 0777;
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

}  // namespace

TReplacementFile::TReplacementFile(std::string_view targetPath)
    : targetName_(targetPath), target_(ToNativePath(targetPath)) {
  CreateTemporary();
}

TReplacementFile::~TReplacementFile() {
  if (committed_) return;
  stream_.reset();
  std::error_code ignored;
  std::filesystem::remove(temporary_, ignored);
  NoteGone(temporary_);
}

void TReplacementFile::CreateTemporary() {
  // Created with every permission bit the umask allows, so that a new file
  // can be given the default bits later without reading the umask.
  int taken = 0;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    temporary_ =
        target_.parent_path() / ToNativePath(TemporaryName(FromNativePath(target_.filename())));
    NoteCreating(temporary_);
    try {
      stream_.emplace(FromNativePath(temporary_), TFileMode::fmCreateNew, kPermissionBits);
      return;
    } catch (const EFCreateError& error) {
      // Not made: a name someone else took is not ours to remove.
      NoteGone(temporary_);
      if (!IsAlreadyExistsError(error.ErrorCode())) {
        throw EFCreateError(targetName_, error.ErrorCode());
      }
      taken = error.ErrorCode();
    }
  }
  throw EFCreateError(targetName_, taken);
}

void TReplacementFile::Commit() {
  ApplyReplacementPermissions(*stream_, target_);
  if (const int error = stream_->CloseAndRename(target_); error != 0) {
    throw EFCreateError(targetName_, error);
  }
  committed_ = true;
  NoteGone(temporary_);
}

}  // namespace tarn
