#include <cstdlib>

#include "platform/os/EnvironmentVariables.h"

namespace tarn {

// The C library's copy is what getenv reads; _putenv_s keeps the system's
// block, which CreateProcess hands on, in step with it.
void SetEnvironmentValue(const char* name, const std::string& value) {
  ::_putenv_s(name, value.c_str());
}

// An empty value removes the variable.
void RemoveEnvironmentValue(const char* name) { ::_putenv_s(name, ""); }

}  // namespace tarn
