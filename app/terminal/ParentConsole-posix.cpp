#include "app/terminal/ParentConsole.h"

namespace tarn {

// A process here always has the standard streams it was given.
void UseParentConsole() {}

}  // namespace tarn
