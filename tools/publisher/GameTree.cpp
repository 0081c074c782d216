/*
 * Walks the game directory and sorts what it finds into files to publish and refusals with a
 * reason. TreeScanner goes down folder by folder, keeping both the path as reached and the
 * canonical path, so that links can be judged by where they lead. Once the walk is over, files
 * whose compressed copy would clash with a folder are refused too, and both lists are sorted.
 */
#include "tools/publisher/GameTree.h"

#include <algorithm>
#include <set>

#include "tools/publisher/NameRules.h"
#include "tools/publisher/ReservedNames.h"

namespace tarn::publish {
namespace fs = std::filesystem;

namespace {

std::string ToEntryPath(std::string relative) {
  std::ranges::replace(relative, '/', '\\');
  return relative;
}

class TreeScanner {
 public:
  explicit TreeScanner(const fs::path& gameDir) : root_(fs::canonical(gameDir)) {}

  // Callable on a temporary only, since it moves the result out. The clash check needs the
  // complete folders_ and adds refusals, so it sits between the walk and the sorting.
  GameTree Scan() && {
    ScanFolder(root_, root_, "");
    RefuseCopiesInFoldersWay();
    std::ranges::sort(tree_.files, {}, &GameFile::entryPath);
    std::ranges::sort(tree_.refusals);
    return std::move(tree_);
  }

 private:
  // folder: where to list; real: its canonical path; prefix: its relative
  // path with "/" and a trailing "/" (empty at the top).
  void ScanFolder(const fs::path& folder, const fs::path& real, const std::string& prefix) {
    ancestors_.push_back(real);
    for (const auto& entry : fs::directory_iterator(folder)) Visit(entry, real, prefix);
    ancestors_.pop_back();
  }

  void Visit(const fs::directory_entry& entry, const fs::path& parentReal,
             const std::string& prefix) {
    const std::string name = entry.path().filename().string();
    const std::string relative = prefix + name;
    // Comes first, so a folder with a refused name is not entered.
    if (const auto problem = NameProblem(name, prefix.empty()); !problem.empty()) {
      return Refuse(relative, problem);
    }
    // The parent is canonical already, so for anything but a link adding the name is enough.
    fs::path real = parentReal / name;
    if (entry.is_symlink()) {
      std::error_code error;
      real = fs::canonical(entry.path(), error);
      if (error) return Refuse(relative, "a symbolic link that leads nowhere");
      if (!IsWithin(real, root_)) {
        return Refuse(relative, "a symbolic link leading outside the game directory");
      }
    }
    const fs::file_status status = fs::status(real);
    if (fs::is_directory(status)) {
      // Only the folders on the way down are compared. Two links to one folder are both published
      // under their own names, while a link to a holding folder would recurse without end.
      if (std::ranges::find(ancestors_, real) != ancestors_.end()) {
        return Refuse(relative, "a symbolic link back to a folder that holds it");
      }
      folders_.insert(ToEntryPath(relative));
      return ScanFolder(entry.path(), real, relative + "/");
    }
    if (!fs::is_regular_file(status)) return Refuse(relative, "not a regular file");
    const std::string entryPath = ToEntryPath(relative);
    if (const auto problem = EntryPathProblem(entryPath); !problem.empty()) {
      return Refuse(relative, problem);
    }
    tree_.files.push_back(GameFile{entryPath, entry.path(), StampOf(entry.path())});
  }

  // The copy of "x" is "x.bz2", which cannot also be a folder of the output.
  void RefuseCopiesInFoldersWay() {
    // A file "map" next to a folder "map.bz2" is refused. Refuse touches the refusals only, not
    // the list being erased from.
    std::erase_if(tree_.files, [this](const GameFile& file) {
      const std::string copy = file.entryPath + std::string(kCompressedSuffix);
      if (!folders_.contains(copy)) return false;
      std::string relative = copy;
      std::ranges::replace(relative, '\\', '/');
      Refuse(relative.substr(0, relative.size() - kCompressedSuffix.size()),
             "its copy would have the name of the folder " + relative);
      return true;
    });
  }

  void Refuse(const std::string& relative, const std::string& problem) {
    tree_.refusals.push_back("\"" + Printable(relative) + "\": " + problem);
  }

  fs::path root_;
  std::vector<fs::path> ancestors_;
  std::set<std::string> folders_;
  GameTree tree_;
};

}  // namespace

GameTree ScanGameTree(const fs::path& gameDir) { return TreeScanner(gameDir).Scan(); }

bool IsWithin(const fs::path& path, const fs::path& root) {
  // Compares whole path components, so "/game2" is not within "/game", while "/game/a" and "/game"
  // itself are.
  return std::ranges::mismatch(root, path).in1 == root.end();
}

}  // namespace tarn::publish
