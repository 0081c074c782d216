/*
 * Runs a table of argument lists through ParseCommandLine and compares the mode, the forced flag
 * and whether a problem is named.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace tarn {
namespace {

using Mode = TCommandLine::Mode;

TEST(CommandLine, OurOptionsAreReadStrictlyAndTheToolkitsLeftAlone) {
  struct Case {
    std::vector<std::string> arguments;
    Mode action;
    bool forced;
  };
  // --check counts only together with --no-window, in either order, and an option given twice or
  // two modes at once are invalid. Arguments such as -platform are let through for the window but
  // refused with --no-window. An invalid line is never forced, even when it holds --check.
  const Case cases[] = {
      {{}, Mode::Window, false},
      {{"-platform", "xcb"}, Mode::Window, false},
      {{"--no-window"}, Mode::Terminal, false},
      {{"--no-window", "--check"}, Mode::Terminal, true},
      {{"--check", "--no-window"}, Mode::Terminal, true},
      {{"--self-test"}, Mode::SelfTest, false},
      {{"--version"}, Mode::Version, false},
      {{"--help"}, Mode::Help, false},
      {{"--check"}, Mode::Invalid, false},
      {{"--no-window", "--check", "--check"}, Mode::Invalid, false},
      {{"--no-window", "--self-test"}, Mode::Invalid, false},
      {{"--self-test", "--check"}, Mode::Invalid, false},
      {{"--no-window", "-platform", "xcb"}, Mode::Invalid, false},
      {{"--version", "--version"}, Mode::Invalid, false},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const auto& argument : c.arguments) line += argument + " ";
    const TCommandLine parsed = ParseCommandLine(c.arguments);
    EXPECT_EQ(parsed.Action, c.action) << line;
    EXPECT_EQ(parsed.Forced, c.forced) << line;
    // A problem text has to be there exactly when the mode is Invalid.
    EXPECT_EQ(parsed.Problem.empty(), c.action != Mode::Invalid) << line << parsed.Problem;
  }
}

}  // namespace
}  // namespace tarn
