#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::test {

// A patch server's tree built for a test: each file compressed as one bzip2
// stream at its path with "/" and ".bz2", and a list naming them.
class PatchSet {
 public:
  explicit PatchSet(std::filesystem::path root) : root_(std::move(root)) {}

  // Adds a file (path with "\") to a block ("files_critical",
  // "files_normal" or "self") and returns its entry line.
  std::string Add(std::string_view block, std::string_view path, std::string_view content);
  // Places a patch from old to updated beside the copy of path (with "\")
  // and lists it in block files_delta.
  struct AddedPatch {
    std::filesystem::path file;  // on the server
    std::string line;            // in block files_delta
  };
  AddedPatch AddPatch(std::string_view path, std::string_view old, std::string_view updated);
  // Places compressed data on the server without listing it.
  void Put(std::string_view path, std::string_view content);
  void SetRev(std::string_view rev) { rev_ = rev; }

  // The list text of what was added.
  std::string ListText() const;
  // Writes files.lst.bz2 from the given text (ListText() by default).
  void Publish() const;
  void PublishText(std::string_view listText) const;

  const std::filesystem::path& Root() const { return root_; }

 private:
  std::filesystem::path root_;
  std::string rev_ = "0";
  std::vector<std::string> self_, critical_, normal_, delta_;
};

// MD5 of data as 32 lowercase hexadecimal digits.
std::string Md5Hex(std::string_view data);

}  // namespace tarn::test
