// Names that need escaping in an address, published by tarn-publish, served
// by nginx and fetched by the launcher at their encoded address.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/qt/Handover.h"
#include "support/UrlPath.h"
#include "tests/common/ChildProcess.h"
#include "tests/common/NginxServer.h"
#include "tests/common/RecordingReceiver.h"
#include "tests/common/TempDir.h"
#include "tests/common/WorkerHarness.h"
#include "update/GFilesThread.h"

namespace tarn {
namespace {

TEST(PublishedNames, NginxServesEveryNameAtItsEncodedAddress) {
  const std::vector<std::string> names = {
      "my file.dat", "100%.dat", "what?.dat", "#1.dat", "a+b.dat", "caf\xC3\xA9/\xE5\x9C\xB0.dat",
  };
  test::TempDir game, served, local;
  for (const auto& name : names) test::WriteFile(game / name, "content of " + name);
  int status = -1;
  const std::string output = test::CaptureOutput(
      {std::string(TARN_BIN_DIR) + "/tarn-publish", game.Path().string(), served.Path().string()},
      &status);
  ASSERT_EQ(status, 0) << output;

  test::NginxServer nginx(served.Path());
  THandover handover;
  test::RecordingReceiver window;
  GFilesThread worker(handover, window);
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    const std::string url = nginx.Url("/" + EncodeUrlPath(names[i]) + ".bz2");
    const std::string target = local.SystemPath() + std::to_string(i) + ".bz2";
    DownloadOutcome outcome;
    test::RunOnWorker([&] { outcome = worker.DownloadToFile(url, target, false); });
    ASSERT_TRUE(outcome) << url << ": " << outcome.Reason;
    EXPECT_EQ(test::ReadFile(local / (std::to_string(i) + ".bz2")),
              test::ReadFile(served / (names[i] + ".bz2")));
  }
}

}  // namespace
}  // namespace tarn
