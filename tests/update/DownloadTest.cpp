/*
 * Downloads single files from the in-process server, and once from nginx, and checks the stored
 * bytes, the requests sent, the bar and the outcome. A test prepares the server's answers, runs
 * the download on the worker through the fixture, and then looks at the target folder, the
 * window's events and the request count. Refused answers and unreachable addresses come back as an
 * outcome, Permanent after one try or Failed after five, while errors on the local file are raised
 * as exceptions. The window collects events for the whole test, so comparisons of the full list
 * need a cleared or fresh one.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/Errors.h"
#include "tests/common/NginxServer.h"
#include "tests/update/DownloadFixture.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;
using test::Fault;
using test::HttpTestServer;
using test::RandomBytes;
using test::Reply;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using Kind = DownloadOutcome::Kind;

// The bar's positions for a body of size bytes read 1024 at a time: every
// full read, the empty last read, then the reset.
std::vector<std::string> PositionsFor(std::size_t size) {
  // Expected events are computed here instead of being listed, so that large bodies can be checked
  // read by read.
  std::vector<std::string> positions;
  // The bound of size + 1024 lets the last, partial read in: for 2500 the steps are 1024, 2048 and
  // 3072, the last cut to 2500, and 4096 ends the loop. An exact multiple such as 2048 gets no
  // extra step, and size 0 gets none at all.
  for (std::size_t done = 1024; done < size + 1024; done += 1024) {
    positions.push_back("file-pos " + std::to_string(std::min(done, size)));
  }
  positions.push_back("file-pos " + std::to_string(size));
  positions.push_back("file-pos 0");
  return positions;
}

using DownloadTest = test::DownloadFixture;

TEST_F(DownloadTest, StoresTheBodyAndReportsEveryRead) {
  // An empty body, one that ends in a partial read, and one of over 3 MiB that takes thousands of
  // reads.
  for (std::size_t size : {0, 2500, 3 * 1024 * 1024 + 7}) {
    SCOPED_TRACE(size);
    // The whole event list is compared below, so the events of the previous size have to go.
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

// Turning reports off silences the positions during the transfer but not the reset at its end.
TEST_F(DownloadTest, WithoutReportsOnlyTheFinalResetReachesTheBar) {
  server.Set("/a", Reply::Ok(RandomBytes(5000)));
  ASSERT_TRUE(Download(server.Url("/a"), "a", false));
  EXPECT_THAT(window.events, ElementsAre("file-pos 0"));
}

// An answer outside 2xx is no file. Permanent ones are asked once; the
// passing ones until the tries run out.
struct FailedStatus {
  int status;
  // Requests the server must have seen in all, the first try included.
  int requests;
  Kind kind;
};

class FailedStatusTest : public DownloadTest, public ::testing::WithParamInterface<FailedStatus> {};

TEST_P(FailedStatusTest, SavesNothingAndLogsTheStatus) {
  const auto [status, requests, kind] = GetParam();
  test::WriteFile(dir / "kept", "the previous download");
  server.Set("/f", Reply::Status(status, "<html>error page</html>"));
  const DownloadOutcome outcome = Fetch(server.Url("/f"), "f");
  EXPECT_EQ(outcome.Result, kind);
  EXPECT_EQ(outcome.Reason, "HTTP " + std::to_string(status));
  EXPECT_EQ(server.RequestCount("/f"), requests);
  EXPECT_FALSE(std::filesystem::exists(dir / "f"));
  EXPECT_THAT(Log(), HasSubstr(server.Url("/f") + ": HTTP " + std::to_string(status)));
  EXPECT_EQ(Bar().back(), "file-pos 0");
}

// The split does not follow the status class: 501 is final like the 4xx answers, while 429 is
// tried again like 500.
INSTANTIATE_TEST_SUITE_P(
    Statuses, FailedStatusTest,
    ::testing::Values(FailedStatus{404, 1, Kind::Permanent}, FailedStatus{403, 1, Kind::Permanent},
                      FailedStatus{410, 1, Kind::Permanent}, FailedStatus{501, 1, Kind::Permanent},
                      FailedStatus{500, 5, Kind::Failed}, FailedStatus{429, 5, Kind::Failed}),
    [](const auto& testCase) { return std::to_string(testCase.param.status); });

// The new body has 3 bytes. If the old file were only overwritten from its start, 9,997 old bytes
// would remain behind them.
TEST_F(DownloadTest, LongerExistingFileIsTruncated) {
  test::WriteFile(dir / "f", std::string(10000, 'x'));
  server.Set("/f", Reply::Ok("new"));
  ASSERT_TRUE(Download(server.Url("/f"), "f"));
  EXPECT_EQ(test::ReadFile(dir / "f"), "new");
}

// The address must reach the server untouched: decoding %20, escaping it a second time or dropping
// the query would ask for another file.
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

// The 404 in the middle matters: its answer must be dealt with in a way that leaves the connection
// usable for the third download.
TEST_F(DownloadTest, ConsecutiveDownloadsShareOneConnection) {
  test::TempDir tree;
  test::WriteFile(tree / "data/a.bz2", "aaa");
  test::WriteFile(tree / "data/sub/b.bz2", "bbb");
  server.ServeDirectory(tree.Path());
  ASSERT_TRUE(Download(server.Url("/data/a.bz2"), "a"));
  ASSERT_FALSE(Download(server.Url("/nothing-here"), "404"));
  ASSERT_TRUE(Download(server.Url("/data/sub/b.bz2"), "b"));
  EXPECT_EQ(test::ReadFile(dir / "b"), "bbb");
  EXPECT_EQ(server.RequestCount("/data/a.bz2"), 1);
  EXPECT_EQ(server.ConnectionCount(), 1);
}

// Addresses that never give a response header: no file, the bar reset, and
// tried again only when another try may do.
struct Unopenable {
  const char* name;
  // Builds the address during the test, since the ports of the server and of the refusing socket
  // are known only then.
  std::string (*url)(HttpTestServer& server, std::uint16_t refusingPort);
  Kind kind;
};

class UnopenableTest : public DownloadTest, public ::testing::WithParamInterface<Unopenable> {};

TEST_P(UnopenableTest, GivesNoFile) {
  // The idle limit of 300 ms is what ends the tries on /silent; the pace window of 5 s is too long
  // to get there first.
  ShortenStallLimits(300ms, 5s);
  server.Set("/closed", Reply::Faulty(Fault::kCloseWithoutReply));
  server.Set("/silent", Reply::Faulty(Fault::kNoReply));
  server.Set("/to-file", Reply::Redirect(302, "file:///etc/hostname"));
  test::RefusingPort refusing;
  const DownloadOutcome outcome = Fetch(GetParam().url(server, refusing.Port()), "f");
  EXPECT_EQ(outcome.Result, GetParam().kind);
  EXPECT_FALSE(outcome.Reason.empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "f"));
  // No body was ever read, so the bar sees no position except the closing reset, which comes once
  // for the download and not once per try.
  EXPECT_THAT(Bar(), ElementsAre("file-pos 0"));
  // Five tries have four waits between them, and each wait sends two status events, its notice and
  // the restored text, which makes eight. A permanent failure has no wait and sends none.
  const int tries = GetParam().kind == Kind::Permanent ? 1 : 5;
  EXPECT_EQ(static_cast<int>(window.Filtered({"status"}).size()), 2 * (tries - 1))
      << "each wait shows itself in the caption and ends by restoring it";
  // A case uses at most one of these targets, so those with no request are passed over.
  for (const auto& target : {"/closed", "/silent", "/to-file"}) {
    if (server.RequestCount(target) != 0) {
      EXPECT_EQ(server.RequestCount(target), tries);
    }
  }
}

// A malformed address or a scheme other than HTTP stays wrong however often it is tried, also when
// a redirect leads to it. A refused port, a failed name lookup or a silent server may recover, so
// these use up their tries.
INSTANTIATE_TEST_SUITE_P(
    Addresses, UnopenableTest,
    ::testing::Values(
        Unopenable{"RefusedPort",
                   [](HttpTestServer&, std::uint16_t port) {
                     return "http://127.0.0.1:" + std::to_string(port) + "/f";
                   },
                   Kind::Failed},
        Unopenable{"UnresolvableName",
                   [](HttpTestServer&, std::uint16_t) {
                     // A label over 63 characters fails in the local resolver
                     // before any query leaves this machine.
                     return "http://" + std::string(64, 'x') + ".invalid/f";
                   },
                   Kind::Failed},
        Unopenable{"MalformedAddress",
                   [](HttpTestServer&, std::uint16_t) { return std::string("http://[::1/f"); },
                   Kind::Permanent},
        Unopenable{
            "OtherScheme",
            [](HttpTestServer&, std::uint16_t) { return std::string("file:///etc/hostname"); },
            Kind::Permanent},
        Unopenable{"RedirectToOtherScheme",
                   [](HttpTestServer& s, std::uint16_t) { return s.Url("/to-file"); },
                   Kind::Permanent},
        Unopenable{"ClosedWithoutReply",
                   [](HttpTestServer& s, std::uint16_t) { return s.Url("/closed"); }, Kind::Failed},
        Unopenable{"NeverAnswered",
                   [](HttpTestServer& s, std::uint16_t) { return s.Url("/silent"); },
                   Kind::Failed}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The order of steps shows in the request count: the address is opened before the local file is
// created, so the server sees one request although nothing can be stored.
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
    // On Linux, /dev/full can be opened but fails writes with ENOSPC, like a full disk. The worker
    // is called directly because Fetch would put the test folder in front of the path.
    test::RunOnWorker([&] { worker.DownloadToFile(server.Url("/f"), "/dev/full", true); });
    ADD_FAILURE() << "no error raised";
  } catch (const EInOutError& error) {
    EXPECT_EQ(error.ErrorCode(), ENOSPC);
  }
  // Some positions were reported before the error, and the last of them stays: the reset is
  // skipped when an exception passes through.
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
  // Compared before the next fetch, whose own reset would lengthen the list. A body of 300,000
  // bytes gives 293 reads with data, then the empty read and the reset.
  EXPECT_THAT(Bar(), ElementsAreArray(PositionsFor(body.size())));
  const DownloadOutcome missing = Fetch(nginx.Url("/patch/none.bz2"), "none.bz2");
  EXPECT_EQ(missing.Result, Kind::Permanent);
  EXPECT_EQ(missing.Reason, "HTTP 404");
  EXPECT_FALSE(std::filesystem::exists(dir / "none.bz2"));
}

}  // namespace
}  // namespace tarn
