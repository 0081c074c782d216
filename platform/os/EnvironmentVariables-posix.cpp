/*
 * Changes this process's environment through setenv, whose last argument 1 replaces an existing
 * value.
 */
#include <cstdlib>

#include "platform/os/EnvironmentVariables.h"

namespace tarn {

void SetEnvironmentValue(const char* name, const std::string& value) {
  ::setenv(name, value.c_str(), 1);
}

void RemoveEnvironmentValue(const char* name) { ::unsetenv(name); }

}  // namespace tarn
