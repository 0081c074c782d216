/*
 * Carries a terminal run's options over a restart in one environment value: PassOnToRestart joins
 * them with spaces, TakeStartContext splits them at white space. An option must therefore contain
 * none itself.
 */
#include "app/StartContext.h"

#include <cstdlib>
#include <sstream>

#include "platform/os/CommandInterpreter.h"
#include "platform/os/EnvironmentVariables.h"

namespace tarn {

TStartContext TakeStartContext() {
  TStartContext context;
  context.StartedByUpdateScript = std::getenv(kRestartedByUpdateVariable) != nullptr;
  // Arguments without the script's mark are ignored, though still removed below.
  if (const char* arguments = std::getenv(kRestartArgumentsVariable);
      arguments != nullptr && context.StartedByUpdateScript) {
    std::istringstream words(arguments);
    for (std::string word; words >> word;) context.RestartArguments.push_back(word);
  }
  RemoveEnvironmentValue(kRestartedByUpdateVariable);
  RemoveEnvironmentValue(kRestartArgumentsVariable);
  return context;
}

void PassOnToRestart(const std::vector<std::string>& arguments) {
  std::string joined;
  // "--no-window" and "--check" become "--no-window --check", with no leading space.
  for (const auto& argument : arguments) joined += (joined.empty() ? "" : " ") + argument;
  SetEnvironmentValue(kRestartArgumentsVariable, joined);
}

}  // namespace tarn
