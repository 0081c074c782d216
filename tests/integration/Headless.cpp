/*
 * Runs programs for integration tests without a display and collects what they print. RunToEnd
 * points the child's output streams at two OutputFile objects, waits, then reads both files back
 * by path.
 */
#include "tests/integration/Headless.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <stdexcept>

#include "tests/common/ChildProcess.h"
#include "tests/common/TempDir.h"

namespace tarn::test {

std::vector<std::string> HeadlessEnvironment(const std::filesystem::path& home,
                                             const std::filesystem::path& state) {
  return {"DISPLAY",
          "WAYLAND_DISPLAY",
          "QT_QPA_PLATFORM",
          "HOME=" + home.string(),
          "XDG_CONFIG_HOME=" + (home / "config").string(),
          "XDG_STATE_HOME=" + state.string()};
}

OutputFile::OutputFile(std::filesystem::path path) : path_(std::move(path)) {
  // Close-on-exec keeps this descriptor from leaking into programs started later. If opening fails
  // the constructor throws, so the destructor never closes -1.
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd_ < 0) throw std::runtime_error("cannot create " + path_.string());
}

OutputFile::~OutputFile() { ::close(fd_); }

std::string OutputFile::Text() const { return ReadFile(path_); }

Finished RunToEnd(const std::vector<std::string>& argv, const std::filesystem::path& folder,
                  const std::vector<std::string>& environment,
                  const std::filesystem::path& scratch) {
  // Numbering the runs (out.1, out.2) lets one scratch folder serve several runs of this process
  // without a later one truncating earlier output.
  static std::atomic<int> runs{0};
  const std::string name = std::to_string(++runs);
  const OutputFile out(scratch / ("out." + name));
  const OutputFile err(scratch / ("err." + name));
  ChildProcess process(argv, folder, environment, {out.Descriptor(), err.Descriptor()});
  Finished finished;
  // After a timeout the status is -1, and the texts hold only what was written so far.
  finished.status = process.WaitFor(std::chrono::minutes(2)).value_or(-1);
  finished.out = out.Text();
  finished.err = err.Text();
  return finished;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // A final newline adds no empty line: "a\nb\n" and "a\nb" both give two, and empty text gives
  // none.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace tarn::test
