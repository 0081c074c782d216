#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tarn::test {

// What a program started on a machine without any display sees: no DISPLAY,
// no Wayland, no Qt platform asked for, and home and state folders of the
// test's.
std::vector<std::string> HeadlessEnvironment(const std::filesystem::path& home,
                                             const std::filesystem::path& state);

// A file that takes a started program's output stream, to be read back.
class OutputFile {
 public:
  explicit OutputFile(std::filesystem::path path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  int Descriptor() const { return fd_; }
  std::string Text() const;

 private:
  std::filesystem::path path_;
  int fd_ = -1;
};

struct Finished {
  int status = -1;  // -1: still running after the time allowed
  std::string out;
  std::string err;
};

// Runs argv in folder to its end (two minutes at most), with environment
// added to this process's, keeping its output in files under scratch.
Finished RunToEnd(const std::vector<std::string>& argv, const std::filesystem::path& folder,
                  const std::vector<std::string>& environment,
                  const std::filesystem::path& scratch);

// The lines of text, without their ends.
std::vector<std::string> Lines(const std::string& text);

}  // namespace tarn::test
