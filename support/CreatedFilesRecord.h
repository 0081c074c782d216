#pragma once

#include <cstddef>
#include <filesystem>
#include <set>
#include <string>

namespace tarn {

// The on-disk form of the record of created files: one line per change,
// "<check> +<name>" when a file is about to be created and "<check> -<name>"
// once it is gone, the name relative to the game folder with control
// characters and "\" written as \xHH, and the check the first digits of the
// line's SHA-256. A line that is cut, altered or names anything but a plain
// path below the folder is damaged and ignored, so a damaged record can
// only forget files, never name new ones.

enum class TRecordChange { Created, Gone };

// One line, with its end.
std::string RecordLine(TRecordChange change, const std::filesystem::path& name);

struct TRecordContent {
  std::set<std::filesystem::path> Created;  // noted and not gone
  std::size_t DamagedLines = 0;
};

// The record's lines replayed; a missing record is empty. Raises
// EInOutError when it cannot be read.
TRecordContent ReadRecord(const std::filesystem::path& record);

// Writes names as a new record beside it and renames it into place, synced
// to disk first: a kill at any point leaves the old record or the new one.
// Raises EInOutError.
void RewriteRecord(const std::filesystem::path& record,
                   const std::set<std::filesystem::path>& names);

// Whether name is a plain relative path that stays below its folder.
bool IsPlainRelativeName(const std::filesystem::path& name);

}  // namespace tarn
