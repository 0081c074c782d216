#include <cstdlib>

#include "tests/common/Environment.h"

namespace tarn::test {

void SetVariable(const char* name, const std::string& value) { ::_putenv_s(name, value.c_str()); }

// An empty value removes the variable.
void UnsetVariable(const char* name) { ::_putenv_s(name, ""); }

const char* StateFolderVariable() { return "LOCALAPPDATA"; }

}  // namespace tarn::test
