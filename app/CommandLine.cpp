/*
 * Turns the arguments into one TCommandLine: a mode, the Forced flag, or the reason why the
 * arguments do not go together. ParseCommandLine first looks through the whole list for an option
 * from kOptions. With none there the arguments are left to the toolkit; with at least one, each
 * argument must be a known option. An entry's Action chooses the mode, except Window, which marks
 * --check as a modifier.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace tarn {
namespace {

struct TOption {
  std::string_view Name;
  TCommandLine::Mode Action;  // Window: a modifier of --no-window
};

constexpr std::array<TOption, 5> kOptions{{
    {"--no-window", TCommandLine::Mode::Terminal},
    {"--check", TCommandLine::Mode::Window},
    {"--self-test", TCommandLine::Mode::SelfTest},
    {"--version", TCommandLine::Mode::Version},
    {"--help", TCommandLine::Mode::Help},
}};

const TOption* Find(std::string_view argument) {
  const auto* found = std::find_if(kOptions.begin(), kOptions.end(),
                                   [argument](const TOption& o) { return o.Name == argument; });
  return found == kOptions.end() ? nullptr : found;
}

TCommandLine Invalid(std::string problem) {
  return {TCommandLine::Mode::Invalid, false, std::move(problem)};
}

}  // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  const bool anyOfOurs = std::any_of(arguments.begin(), arguments.end(),
                                     [](const std::string& a) { return Find(a) != nullptr; });
  // The default result opens the window, so "-platform offscreen" passes, while "--version
  // -platform" is refused for its unknown second argument.
  if (!anyOfOurs) return {};
  TCommandLine line;
  line.Action = TCommandLine::Mode::Invalid;
  std::string actionName;
  for (const std::string& argument : arguments) {
    const TOption* option = Find(argument);
    if (option == nullptr) return Invalid("unknown argument " + argument);
    if (option->Action == TCommandLine::Mode::Window) {
      if (line.Forced) return Invalid(argument + " given twice");
      line.Forced = true;
      continue;
    }
    // actionName holds the first mode option, so a second one is refused, even the same one
    // repeated.
    if (!actionName.empty())
      return Invalid(actionName.append(" and ").append(argument).append(" exclude each other"));
    actionName = argument;
    line.Action = option->Action;
  }
  if (actionName.empty()) return Invalid("--check needs --no-window");
  // Tested after the loop so that order does not matter: "--check --no-window" passes, "--check
  // --version" does not.
  if (line.Forced && line.Action != TCommandLine::Mode::Terminal) {
    return Invalid("--check needs --no-window");
  }
  return line;
}

std::string UsageText() {
  return "usage: tarn-updater [--no-window [--check] | --self-test | --version | --help]\n"
         "  (no option)    open the launcher's window in the game folder (the current one)\n"
         "  --no-window    update the game folder without a window, progress on standard error\n"
         "  --check        with --no-window: check every file, as Check files does\n"
         "  --self-test    check that this build starts and finds its artwork and fonts\n"
         "  --version      print the version\n";
}

}  // namespace tarn
