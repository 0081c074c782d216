#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/common/TempDir.h"

// The test programs of the Windows build: no event loop (the engine's tests
// here need none), run under Wine.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The run log goes to a folder of the test program's own, never the user's.
  const tarn::test::TempDir state;
  ::_putenv_s("LOCALAPPDATA", state.Path().string().c_str());
  return RUN_ALL_TESTS();
}
