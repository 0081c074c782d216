#include <iostream>

#include "platform/os/CommandInterpreter.h"

namespace tarn {

// The system's own interpreter runs Update.bat here: no program is ever
// started as the stand-in.
bool IsCommandInterpreterInvocation(int /*argc*/, char** /*argv*/) { return false; }

int CommandInterpreterMain(int /*argc*/, char** /*argv*/) {
  std::cerr << kCommandInterpreterName << ": not used on Windows\n";
  return 2;
}

}  // namespace tarn
