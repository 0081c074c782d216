/*
 * Builds the server tree on disk and collects the matching list entries in memory. Add and
 * AddPatch write their file at once and append a line to a block, but the list itself reaches the
 * disk only through Publish or PublishText. Publish therefore comes after the last addition, or
 * has to be repeated.
 */
#include "tests/common/PatchSet.h"

#include "support/Md5.h"
#include "support/StringHelpers.h"
#include "tests/common/BZip2Data.h"
#include "tests/common/TempDir.h"
#include "update/delta/make/PatchMaker.h"
#include "update/list/DeltaList.h"

namespace tarn::test {

std::string Md5Hex(std::string_view data) {
  MD5Context context;
  MD5Init(context);
  MD5Update(context, data.data(), static_cast<std::uint32_t>(data.size()));
  return DigestToHex(MD5Final(context));
}

void PatchSet::Put(std::string_view path, std::string_view content) {
  WriteFile(root_ / (ReplaceAll(path, "\\", "/") + ".bz2"), BZip2Compress(content));
}

std::string PatchSet::Add(std::string_view block, std::string_view path, std::string_view content) {
  const std::string compressed = BZip2Compress(content);
  WriteFile(root_ / (ReplaceAll(path, "\\", "/") + ".bz2"), compressed);
  // The MD5 is that of the plain content, while the size is that of the compressed file: 1000
  // bytes that compress to 120 are listed with 120.
  std::string line =
      std::string(path) + "|" + Md5Hex(content) + "|" + std::to_string(compressed.size());
  // A block name other than "self" or "files_critical" lands in files_normal.
  auto& lines = block == "self" ? self_ : block == "files_critical" ? critical_ : normal_;
  lines.push_back(line);
  return line;
}

PatchSet::AddedPatch PatchSet::AddPatch(std::string_view path, std::string_view old,
                                        std::string_view updated) {
  const std::string oldMd5 = Md5Hex(old);
  const std::string newMd5 = Md5Hex(updated);
  // The patch's name depends on both digests, so they are computed before its path.
  const auto file = root_ / ReplaceAll(DeltaPatchPath(path, oldMd5, newMd5), "\\", "/");
  // MakePatchFile works on files, so both versions are written to a temporary directory that goes
  // away on return.
  TempDir versions;
  WriteFile(versions / "old", old);
  WriteFile(versions / "new", updated);
  std::filesystem::create_directories(file.parent_path());
  const auto size =
      MakePatchFile((versions / "old").string(), (versions / "new").string(), file.string());
  delta_.push_back(std::string(path) + "|" + oldMd5 + "|" + newMd5 + "|" + std::to_string(size));
  return {file, delta_.back()};
}

std::string PatchSet::ListText() const {
  std::string text = "[settings]\r\nRev|" + rev_ + "\r\n[/settings]\r\n";
  // A block without entries is left out entirely, markers included; the settings block is always
  // written.
  const auto block = [&text](const char* name, const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    text += std::string("[") + name + "]\r\n";
    for (const auto& line : lines) text += line + "\r\n";
    text += std::string("[/") + name + "]\r\n";
  };
  block("self", self_);
  block("files_critical", critical_);
  block("files_normal", normal_);
  block("files_delta", delta_);
  return text;
}

void PatchSet::Publish() const { PublishText(ListText()); }

void PatchSet::PublishText(std::string_view listText) const {
  WriteFile(root_ / "files.lst.bz2", BZip2Compress(listText));
}

}  // namespace tarn::test
