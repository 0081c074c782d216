#pragma once

#include <string>

namespace tarn {

// This process's environment, which the programs it starts inherit. Names
// and values are ASCII here. Call before any thread starts: the C library's
// environment is not guarded against a reader on another thread.
void SetEnvironmentValue(const char* name, const std::string& value);
void RemoveEnvironmentValue(const char* name);

}  // namespace tarn
