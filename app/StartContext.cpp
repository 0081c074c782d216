#include "app/StartContext.h"

#include <cstdlib>
#include <sstream>

#include "platform/os/CommandInterpreter.h"

namespace tarn {

TStartContext TakeStartContext() {
  TStartContext context;
  context.StartedByUpdateScript = std::getenv(kRestartedByUpdateVariable) != nullptr;
  if (const char* arguments = std::getenv(kRestartArgumentsVariable);
      arguments != nullptr && context.StartedByUpdateScript) {
    std::istringstream words(arguments);
    for (std::string word; words >> word;) context.RestartArguments.push_back(word);
  }
  ::unsetenv(kRestartedByUpdateVariable);
  ::unsetenv(kRestartArgumentsVariable);
  return context;
}

void PassOnToRestart(const std::vector<std::string>& arguments) {
  std::string joined;
  for (const auto& argument : arguments) joined += (joined.empty() ? "" : " ") + argument;
  ::setenv(kRestartArgumentsVariable, joined.c_str(), 1);
}

}  // namespace tarn
