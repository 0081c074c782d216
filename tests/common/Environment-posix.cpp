/*
 * Sets and removes environment variables through the POSIX calls; setting one overwrites an
 * existing value.
 */
#include <cstdlib>

#include "tests/common/Environment.h"

namespace tarn::test {

void SetVariable(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

void UnsetVariable(const char* name) { ::unsetenv(name); }

const char* StateFolderVariable() { return "XDG_STATE_HOME"; }

}  // namespace tarn::test
