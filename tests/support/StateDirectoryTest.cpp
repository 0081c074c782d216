/*
 * Checks how the launcher's state directory follows from XDG_STATE_HOME and HOME, by setting both
 * in this process, asking again after each change and putting the old values back at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/StateDirectory.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

TEST(StateDirectory, FollowsXdgStateHomeElseHome) {
  const auto restore = [](const char* name, const char* old) {
    if (old != nullptr) {
      ::setenv(name, old, 1);
    } else {
      ::unsetenv(name);
    }
  };
  const char* oldState = std::getenv("XDG_STATE_HOME");
  // Copied at once, because setenv may overwrite or move the text getenv pointed to. Afterwards
  // the old pointer serves only to tell a variable that was set from one that was not.
  const std::string savedState = oldState != nullptr ? oldState : "";
  const char* oldHome = std::getenv("HOME");
  const std::string savedHome = oldHome != nullptr ? oldHome : "";
  ::setenv("HOME", "/home/player", 1);
  ::setenv("XDG_STATE_HOME", "/var/state", 1);
  EXPECT_EQ(LauncherStateDirectory(), fs::path("/var/state/TarnUpdater"));
  ::setenv("XDG_STATE_HOME", "relative/state", 1);
  // A relative value counts as if the variable were not set, and the path is built from HOME
  // instead.
  EXPECT_EQ(LauncherStateDirectory(), fs::path("/home/player/.local/state/TarnUpdater"));
  ::unsetenv("XDG_STATE_HOME");
  EXPECT_EQ(LauncherStateDirectory(), fs::path("/home/player/.local/state/TarnUpdater"));
  // Null makes restore unset the variable, so one that was missing does not come back as an empty
  // one.
  restore("XDG_STATE_HOME", oldState != nullptr ? savedState.c_str() : nullptr);
  restore("HOME", oldHome != nullptr ? savedHome.c_str() : nullptr);
}

}  // namespace
}  // namespace tarn
