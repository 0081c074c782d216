/*
 * Reads the width from COLUMNS; text without a leading number counts as 0 and gives 80.
 */
#include "app/terminal/Console.h"

#include <cstdlib>

namespace tarn {

int ColumnsFromEnvironment() {
  constexpr int kDefaultColumns = 80;
  if (const char* columns = std::getenv("COLUMNS")) {
    const int value = std::atoi(columns);
    if (value > 0) return value;
  }
  return kDefaultColumns;
}

}  // namespace tarn
