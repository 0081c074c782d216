#include "support/RunProgram.h"

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/os/Errors.h"
#include "platform/os/Paths.h"
#include "platform/os/ProgramStart.h"

namespace tarn {
namespace {

std::string DirectoryPart(std::string_view path) {
  const auto last = path.find_last_of("\\:");
  return last == path.npos ? std::string() : std::string(path.substr(0, last + 1));
}

bool IsBatchScript(std::string_view path) {
  constexpr std::string_view kExtension = ".bat";
  if (path.size() < kExtension.size()) return false;
  const auto tail = path.substr(path.size() - kExtension.size());
  for (std::size_t i = 0; i < tail.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(tail[i])) != kExtension[i]) return false;
  }
  return true;
}

void Start(const std::filesystem::path& program, bool script) {
  if (!script) {
    StartProgram(program);
    return;
  }
  // The interpreter would start whatever the script's state; one that is not
  // there cannot run.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(program, ec)) {
    throw EFOpenError(program.string(), ec ? ec.value() : ENOENT);
  }
  StartCommandInterpreter(program);
}

}  // namespace

void RunProgram(std::string_view path) {
  // Resolved before the directory changes, so that a relative path still
  // names the file the caller meant.
  std::error_code ec;
  auto program = std::filesystem::absolute(ToNativePath(path), ec);
  if (ec) program = ToNativePath(path);
  const std::string previous = GetCurrentDir();
  SetCurrentDir(DirectoryPart(path));
  try {
    Start(program, IsBatchScript(path));
  } catch (const EInOutError&) {
    SetCurrentDir(previous);
    throw;
  }
}

}  // namespace tarn
