/*
 * Gives tests scratch folders, whole-file helpers and a scoped change of the working directory. A
 * TempDir claims a randomly named folder in its constructor and deletes the tree in its
 * destructor. Both destructors here take error codes from the file system calls, because an
 * exception leaving a destructor would end the program.
 */
#include "tests/common/TempDir.h"

#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>

namespace tarn::test {

TempDir::TempDir() {
  // A name nobody else holds: create_directory makes only a new folder.
  static constexpr std::string_view kChars = "abcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, kChars.size() - 1);
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "tarn-test-";
    for (int i = 0; i < 8; ++i) name += kChars[pick(random)];
    // False means that the name exists already, so another is drawn; other failures throw
    // filesystem_error from here.
    if (std::filesystem::create_directory(base / name)) {
      path_ = base / name;
      return;
    }
  }
  throw std::runtime_error("no temporary folder can be made in " + base.string());
}

TempDir::~TempDir() {
  std::error_code ec;
  // Make everything removable again (tests take permissions away).
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Comes before the increment, which is what opens a folder: with the owner's rights back, the
    // walk can enter it.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::SystemPath() const { return path_.string() + "\\"; }

void WriteFile(const std::filesystem::path& path, std::string_view content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::string ListTree(const std::filesystem::path& root) {
  // The set sorts the names, as directory iteration has no fixed order and listings have to
  // compare equal.
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      names.insert(std::filesystem::relative(entry.path(), root).generic_string());
    }
  }
  std::string list;
  for (const auto& name : names) list += name + "\n";
  return list;
}

// The old folder is read before the change, so a dir that cannot be entered throws and leaves the
// current one as it was.
ScopedCurrentDir::ScopedCurrentDir(const std::filesystem::path& dir)
    : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(dir);
}

ScopedCurrentDir::~ScopedCurrentDir() {
  std::error_code ec;
  std::filesystem::current_path(previous_, ec);
}

}  // namespace tarn::test
