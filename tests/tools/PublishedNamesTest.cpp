// Names that need escaping in an address, published by tarn-publish, served
// by nginx and installed by a whole update run at their encoded addresses.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/handover/Handover.h"
#include "tests/common/ChildProcess.h"
#include "tests/common/NginxServer.h"
#include "tests/common/RecordingReceiver.h"
#include "tests/common/TempDir.h"
#include "tests/common/WorkerHarness.h"
#include "update/run/GFilesThread.h"

namespace tarn {
namespace {

// The local directory starts empty, so a file can get there only by way of the list, the server
// and the extractor.
TEST(PublishedNames, EveryNameIsInstalledFromItsEncodedAddress) {
  // Sent as they stand, "#" would end the path and "?" would start a query, so the server would be
  // asked for another file. The last name adds a folder and bytes outside ASCII.
  const std::vector<std::string> names = {
      "my file.dat", "100%.dat", "what?.dat", "#1.dat", "a+b.dat", "caf\xC3\xA9/\xE5\x9C\xB0.dat",
  };
  test::TempDir game, served, local;
  // The content carries the name, so two files installed in each other's place show up.
  for (const auto& name : names) test::WriteFile(game / name, "content of " + name);
  int status = -1;
  const std::string output = test::CaptureOutput(
      {std::string(TARN_BIN_DIR) + "/tarn-publish", game.Path().string(), served.Path().string()},
      &status);
  ASSERT_EQ(status, 0) << output;

  // Declared after the directory it serves, so it is destroyed before that directory goes.
  test::NginxServer nginx(served.Path());
  // The receiver and the handover are passed to the worker by name and declared outside the block,
  // so they outlast the run and can be examined after it.
  THandover handover;
  test::RecordingReceiver window;
  {
    test::ScopedCurrentDir here(local.Path());
    RunSettings settings;
    settings.PatchUrl = nginx.Url("/");
    settings.ForceFullCheck = true;
    settings.GameDir = local.SystemPath();
    // Start takes over the worker object, so the test waits for the end of the run without holding
    // on to it.
    ASSERT_TRUE(
        GFilesThread::Start(std::make_unique<GFilesThread>(handover, window, std::move(settings))));
    ASSERT_TRUE(test::WaitForRunToEnd());
  }
  for (const auto& name : names) {
    EXPECT_EQ(test::ReadFile(local / name), "content of " + name) << name;
  }
  // One event and no more: the run ended in an update and reported it once.
  EXPECT_EQ(std::count(window.events.begin(), window.events.end(), "updated"), 1);
}

}  // namespace
}  // namespace tarn
