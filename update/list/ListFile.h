#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/Errors.h"
#include "platform/os/FileStream.h"

namespace tarn {

// The list is malformed where it is read, or larger than any real list (a
// line past 64 KiB in a block that is read).
class EDamagedList : public Exception {
 public:
  using Exception::Exception;
};

inline constexpr std::size_t kMaxListLine = 64 * 1024;

// Reader of the patch list: named blocks opened by "[name]" and closed by
// "[/name]". Every operation starts again from the top of the file, so calls
// may come in any order. File failures raise EInOutError.
class TListFile {
 public:
  explicit TListFile(std::string fileName);
  ~TListFile();
  TListFile(const TListFile&) = delete;
  TListFile& operator=(const TListFile&) = delete;

  // The non-blank lines of the first block called name, trimmed, in file
  // order; the single line "FAIL" when there is no such block or it is blank.
  std::vector<std::string> ReadSection(std::string_view name);
  // The lines of block name as the run reads them: none when the block is
  // missing or blank or its first line is "FAIL".
  std::vector<std::string> ReadBlockLines(std::string_view name);

  // The value of the first line of the first block called name whose first
  // field is key ("Rev|7" gives "7"); empty when there is none.
  std::string ReadValue(std::string_view name, std::string_view key);

 private:
  // Whether a line is read for its content, or only passed on the way to a
  // block.
  enum class LineUse { Kept, Skipped };

  void Rewind();
  // Next line with CRs dropped and trimmed; false at the end of the file.
  // A kept line past kMaxListLine raises EDamagedList, so that a hostile
  // list cannot make the reader hold gigabytes; a skipped one is passed
  // without being held, and matches no block's opening line.
  bool ReadTrimmedLine(std::string& line, LineUse use = LineUse::Kept);
  // Reads up to and including the opening line of the block; false when the
  // file ends first.
  bool SkipToBlock(std::string_view name);
  bool FillBuffer();

  std::string fileName_;
  std::unique_ptr<TFileStream> file_;
  std::vector<char> buffer_;
  std::size_t bufferPos_ = 0;
  std::size_t bufferEnd_ = 0;
};

}  // namespace tarn
