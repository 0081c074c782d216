/*
 * One table of patterns, paths and whether they match, covering the wildcards, both kinds of
 * separator and letter case.
 */
#include <gtest/gtest.h>

#include "tools/publisher/Pattern.h"

namespace tarn::publish {
namespace {

TEST(FilePattern, MatchesAsTheHelpDescribes) {
  struct Case {
    const char* pattern;
    const char* path;
    bool matches;
  };
  const Case cases[] = {
      {"*.dll", "render.dll", true},
      {"*.dll", "lib/deep/render.dll", true},  // no folder: the name in any folder
      {"*.dll", "render.dll.bak", false},
      {"bin/*.exe", "bin/game.exe", true},
      {"bin/*.exe", "bin/sub/tool.exe", false},  // "*" stays within one level
      {"bin/*.exe", "other/bin/game.exe", false},
      {"bin\\*.exe", "bin/game.exe", true},
      {"data/**", "data/a/b/c.dat", true},
      {"data/**", "database.dat", false},
      {"**/maps/*.map", "maps/level.map", true},  // "**/" may match no folder
      {"**/maps/*.map", "a/b/maps/level.map", true},
      {"data/level?.map", "data/level1.map", true},
      {"data/level?.map", "data/level10.map", false},
      {"data/a?b", "data/a/b", false},  // "?" never a folder separator
      {"Game.exe", "game.exe", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FilePattern(c.pattern).Matches(c.path), c.matches) << c.pattern << " on " << c.path;
  }
}

}  // namespace
}  // namespace tarn::publish
