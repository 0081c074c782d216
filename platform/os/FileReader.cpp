/*
 * Reads a whole file into a string, and replaces one by way of a temporary file that is written,
 * flushed, closed and then renamed.
 */
#include "platform/os/FileReader.h"

#include <random>

#include "platform/os/Errors.h"
#include "platform/os/FileStream.h"
#include "platform/os/Paths.h"

namespace tarn {
namespace {

constexpr mode_t kOwnerOnly = 0600;
constexpr int kNameAttempts = 100;

// The name keeps the target's folder, so the final rename stays within it: save.dat may become
// save.dat.k3x9qa.
std::string TemporaryBeside(std::string_view target) {
  static constexpr std::string_view kChars = "abcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::minstd_rand generator{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, kChars.size() - 1);
  std::string name(target);
  name += '.';
  for (int i = 0; i < 6; ++i) name += kChars[pick(generator)];
  return name;
}

}  // namespace

std::optional<std::string> ReadWholeFile(std::string_view systemPath, int& errorCode) {
  TFileReader file(systemPath);
  if (!file.IsOpen()) {
    errorCode = file.Error();
    return std::nullopt;
  }
  try {
    std::string content;
    content.resize(static_cast<std::size_t>(file.Size()));
    std::size_t have = 0;
    for (std::size_t got = 1; got != 0; have += got) {
      // The file may have grown since it was opened, and a full buffer would ask for 0 bytes,
      // which looks like the end. For 10 bytes, the buffer grows to 10 * 2 + 4096 = 4116, the next
      // read returns 0 and the string is cut back to 10.
      if (have == content.size()) content.resize(content.size() * 2 + 4096);
      got = file.ReadSome(content.data() + have, content.size() - have);
    }
    content.resize(have);
    return content;
  } catch (const EInOutError& error) {
    errorCode = error.ErrorCode();
    return std::nullopt;
  }
}

int ReplaceWholeFile(std::string_view targetPath, std::string_view content) {
  std::string temporary;
  try {
    std::optional<TFileStream> file;
    for (int attempt = 0; !file; ++attempt) {
      temporary = TemporaryBeside(targetPath);
      try {
        file.emplace(temporary, TFileMode::fmCreateNew, kOwnerOnly);
      } catch (const EFCreateError& error) {
        // Only a name already taken is worth another draw; other errors, and the hundredth clash,
        // go to the outer handler.
        if (!IsAlreadyExistsError(error.ErrorCode()) || attempt + 1 == kNameAttempts) throw;
      }
    }
    try {
      file->WriteBuffer(content.data(), content.size());
      file->FlushToDisk();
      file->Close();
    } catch (...) {
      file.reset();
      DeleteFile(temporary);
      throw;
    }
  } catch (const EInOutError& error) {
    return error.ErrorCode();
  }
  const int error = RenameFile(ToNativePath(temporary), ToNativePath(targetPath));
  if (error != 0) DeleteFile(temporary);
  return error;
}

}  // namespace tarn
