#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/os/Errors.h"
#include "platform/os/Internet.h"
#include "tests/common/BlockingChannel.h"
#include "tests/common/HttpTestServer.h"
#include "tests/common/NginxServer.h"
#include "tests/common/RecordingReceiver.h"
#include "tests/common/TempDir.h"
#include "tests/common/WorkerHarness.h"
#include "update/GFilesThread.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;
using test::Fault;
using test::HttpTestServer;
using test::Reply;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

std::string RandomBytes(std::size_t size) {
  std::mt19937 generator(static_cast<unsigned>(size));
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(generator());
  return bytes;
}

// The bar's positions for a body of size bytes read 1024 at a time: every
// full read, the empty last read, then the reset.
std::vector<std::string> PositionsFor(std::size_t size) {
  std::vector<std::string> positions;
  for (std::size_t done = 1024; done < size + 1024; done += 1024) {
    positions.push_back("file-pos " + std::to_string(std::min(done, size)));
  }
  positions.push_back("file-pos " + std::to_string(size));
  positions.push_back("file-pos 0");
  return positions;
}

// Shortens the idle time-out for one test.
class ScopedIdleTimeout {
 public:
  explicit ScopedIdleTimeout(std::chrono::milliseconds idle) : saved_(GetInternetTimeouts()) {
    SetInternetTimeouts({saved_.connect, idle});
  }
  ~ScopedIdleTimeout() { SetInternetTimeouts(saved_); }

 private:
  TInternetTimeouts saved_;
};

struct DownloadTest : ::testing::Test {
  THandover handover;
  test::BlockingChannel channel{handover};
  test::RecordingReceiver window;
  GFilesThread worker{channel, window};  // never started: the test thread is its window
  HttpTestServer server;
  test::TempDir dir;

  bool Download(const std::string& url, const std::string& name, bool report = true) {
    bool result = false;
    test::RunOnWorker(
        [&] { result = static_cast<bool>(worker.DownloadToFile(url, Local(name), report)); });
    return result;
  }
  std::string Local(const std::string& name) const { return dir.SystemPath() + name; }
  std::vector<std::string> Bar() const { return window.Filtered({"file-"}); }
};

TEST_F(DownloadTest, StoresTheBodyAndReportsEveryRead) {
  for (std::size_t size : {0, 2500, 3 * 1024 * 1024 + 7}) {
    SCOPED_TRACE(size);
    window.events.clear();
    const std::string body = RandomBytes(size);
    server.Set("/file.bz2", Reply::Ok(body));
    ASSERT_TRUE(Download(server.Url("/file.bz2"), "file.bz2"));
    EXPECT_EQ(test::ReadFile(dir / "file.bz2"), body);
    EXPECT_THAT(window.events, ElementsAreArray(PositionsFor(size)));
  }
  EXPECT_THAT(PositionsFor(2500), ElementsAre("file-pos 1024", "file-pos 2048", "file-pos 2500",
                                              "file-pos 2500", "file-pos 0"));
}

TEST_F(DownloadTest, WithoutReportsOnlyTheFinalResetReachesTheBar) {
  server.Set("/a", Reply::Ok(RandomBytes(5000)));
  ASSERT_TRUE(Download(server.Url("/a"), "a", false));
  EXPECT_THAT(window.events, ElementsAre("file-pos 0"));
}

TEST_F(DownloadTest, ErrorPageIsStoredAsTheFile) {
  ASSERT_TRUE(Download(server.Url("/missing.bz2"), "missing.bz2"));
  EXPECT_THAT(test::ReadFile(dir / "missing.bz2"), ::testing::HasSubstr("<html>"));
}

TEST_F(DownloadTest, LongerExistingFileIsTruncated) {
  test::WriteFile(dir / "f", std::string(10000, 'x'));
  server.Set("/f", Reply::Ok("new"));
  ASSERT_TRUE(Download(server.Url("/f"), "f"));
  EXPECT_EQ(test::ReadFile(dir / "f"), "new");
}

TEST_F(DownloadTest, SendsOnePlainGetWithTheAgentAndTheTargetAsGiven) {
  server.Set("/dir/a%20b.bz2?x=1", Reply::Ok("body"));
  ASSERT_TRUE(Download(server.Url("/dir/a%20b.bz2?x=1"), "f"));
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/dir/a%20b.bz2?x=1");
  EXPECT_EQ(requests[0].headers.at("user-agent"), "Ombrel_Updater");
  EXPECT_EQ(requests[0].headers.count("accept-encoding"), 0u) << "the body is stored as sent";
}

TEST_F(DownloadTest, FollowsHttpRedirects) {
  server.Set("/old", Reply::Redirect(302, "/new"));
  server.Set("/new", Reply::Ok("moved body"));
  ASSERT_TRUE(Download(server.Url("/old"), "f"));
  EXPECT_EQ(test::ReadFile(dir / "f"), "moved body");
}

TEST_F(DownloadTest, ConsecutiveDownloadsShareOneConnection) {
  test::TempDir tree;
  test::WriteFile(tree / "data/a.bz2", "aaa");
  test::WriteFile(tree / "data/sub/b.bz2", "bbb");
  server.ServeDirectory(tree.Path());
  ASSERT_TRUE(Download(server.Url("/data/a.bz2"), "a"));
  ASSERT_TRUE(Download(server.Url("/nothing-here"), "404"));
  ASSERT_TRUE(Download(server.Url("/data/sub/b.bz2"), "b"));
  EXPECT_EQ(test::ReadFile(dir / "b"), "bbb");
  EXPECT_EQ(server.RequestCount("/data/a.bz2"), 1);
  EXPECT_EQ(server.ConnectionCount(), 1);
}

// Addresses that never give a response header: false, no file, bar reset.
struct Unopenable {
  const char* name;
  std::string (*url)(HttpTestServer& server, std::uint16_t refusingPort);
};

class UnopenableTest : public DownloadTest, public ::testing::WithParamInterface<Unopenable> {};

TEST_P(UnopenableTest, GivesFalseAndNoFile) {
  const ScopedIdleTimeout shortIdle(1s);
  server.Set("/closed", Reply::Faulty(Fault::kCloseWithoutReply));
  server.Set("/silent", Reply::Faulty(Fault::kNoReply));
  server.Set("/to-file", Reply::Redirect(302, "file:///etc/hostname"));
  test::RefusingPort refusing;
  EXPECT_FALSE(Download(GetParam().url(server, refusing.Port()), "f"));
  EXPECT_FALSE(std::filesystem::exists(dir / "f"));
  EXPECT_THAT(window.events, ElementsAre("file-pos 0"));
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, UnopenableTest,
    ::testing::Values(
        Unopenable{"RefusedPort",
                   [](HttpTestServer&, std::uint16_t port) {
                     return "http://127.0.0.1:" + std::to_string(port) + "/f";
                   }},
        Unopenable{"UnresolvableName",
                   [](HttpTestServer&, std::uint16_t) {
                     // A label over 63 characters fails in the local resolver
                     // before any query leaves this machine.
                     return "http://" + std::string(64, 'x') + ".invalid/f";
                   }},
        Unopenable{"MalformedAddress",
                   [](HttpTestServer&, std::uint16_t) { return std::string("http//:nowhere"); }},
        Unopenable{
            "OtherScheme",
            [](HttpTestServer&, std::uint16_t) { return std::string("file:///etc/hostname"); }},
        Unopenable{"RedirectToOtherScheme",
                   [](HttpTestServer& s, std::uint16_t) { return s.Url("/to-file"); }},
        Unopenable{"ClosedWithoutReply",
                   [](HttpTestServer& s, std::uint16_t) { return s.Url("/closed"); }},
        Unopenable{"NeverAnswered",
                   [](HttpTestServer& s, std::uint16_t) { return s.Url("/silent"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Transfers that break after the header: false, and no partial file left.
struct Broken {
  const char* name;
  Fault fault;
};

class BrokenTransferTest : public DownloadTest, public ::testing::WithParamInterface<Broken> {};

TEST_P(BrokenTransferTest, LeavesNoPartialFile) {
  const ScopedIdleTimeout shortIdle(1s);
  test::WriteFile(dir / "f", "previous content");
  server.Set("/f", Reply::Faulty(GetParam().fault, RandomBytes(100'000), 40'000));
  EXPECT_FALSE(Download(server.Url("/f"), "f"));
  EXPECT_FALSE(std::filesystem::exists(dir / "f"));
  EXPECT_EQ(window.events.back(), "file-pos 0");
}

INSTANTIATE_TEST_SUITE_P(Faults, BrokenTransferTest,
                         ::testing::Values(Broken{"ResetMidBody", Fault::kResetMidBody},
                                           Broken{"StalledMidBody", Fault::kStallMidBody},
                                           Broken{"ShorterThanAnnounced", Fault::kShortBody}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadTest, MissingDirectoryRaisesAfterTheUrlWasOpened) {
  server.Set("/f", Reply::Ok("body"));
  EXPECT_THROW(Download(server.Url("/f"), "no-such-dir\\f"), EInOutError);
  EXPECT_EQ(server.RequestCount("/f"), 1);
  EXPECT_TRUE(window.events.empty()) << "no report once an error passes through";
  // Both handles were closed: the next download goes through.
  ASSERT_TRUE(Download(server.Url("/f"), "f"));
  EXPECT_EQ(test::ReadFile(dir / "f"), "body");
}

TEST_F(DownloadTest, FailedWriteRaisesWithoutTheFinalReport) {
  server.Set("/f", Reply::Ok(RandomBytes(5000)));
  try {
    test::RunOnWorker([&] { worker.DownloadToFile(server.Url("/f"), "/dev/full", true); });
    ADD_FAILURE() << "no error raised";
  } catch (const EInOutError& error) {
    EXPECT_EQ(error.ErrorCode(), ENOSPC);
  }
  ASSERT_FALSE(window.events.empty());
  EXPECT_NE(window.events.back(), "file-pos 0");
}

TEST_F(DownloadTest, FetchesFromNginx) {
  test::TempDir root;
  const std::string body = RandomBytes(300'000);
  test::WriteFile(root / "patch/data.bz2", body);
  test::NginxServer nginx(root.Path());
  ASSERT_TRUE(Download(nginx.Url("/patch/data.bz2"), "data.bz2"));
  EXPECT_EQ(test::ReadFile(dir / "data.bz2"), body);
  EXPECT_THAT(Bar(), ElementsAreArray(PositionsFor(body.size())));
  ASSERT_TRUE(Download(nginx.Url("/patch/none.bz2"), "none.bz2"));
  EXPECT_THAT(test::ReadFile(dir / "none.bz2"), ::testing::HasSubstr("404 Not Found"));
}

}  // namespace
}  // namespace tarn
