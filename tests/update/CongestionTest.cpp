// Servers that limit how many requests a client may have in flight: the pass
// takes fewer connections and installs everything; only a file the server
// keeps refusing at one connection fails, after the usual tries.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "platform/os/Internet.h"
#include "tests/common/BZip2Data.h"
#include "tests/common/HttpTestServer.h"
#include "tests/common/NginxServer.h"
#include "tests/update/UpdateRunFixture.h"
#include "update/fetch/FetchFile.h"
#include "update/fetch/ServerGate.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;
using test::Busy;
using test::UpdateRun;
using ::testing::HasSubstr;

std::string Name(int i) { return "d" + std::to_string(i % 7) + "\\f" + std::to_string(i) + ".dat"; }

struct Congestion : UpdateRun {
  // files published, each answered after holding a while, so that requests
  // overlap at the server; their contents.
  std::vector<std::string> PublishHeld(int files, std::size_t size,
                                       std::chrono::milliseconds hold) {
    std::vector<std::string> contents;
    for (int i = 0; i < files; ++i) {
      contents.push_back(test::RandomBytes(size, static_cast<std::uint32_t>(i + 1)));
      patch.Add("files_critical", Name(i), contents.back());
    }
    patch.Publish();
    for (int i = 0; i < files; ++i) {
      std::string target = "/" + Name(i) + ".bz2";
      std::replace(target.begin(), target.end(), '\\', '/');
      test::Reply reply = test::Reply::Ok(test::ReadFile(served / target.substr(1)));
      reply.delay = hold;
      server.Set(target, std::move(reply));
    }
    return contents;
  }
  void ExpectInstalled(const std::vector<std::string>& contents) {
    for (std::size_t i = 0; i < contents.size(); ++i) {
      std::string path = Name(static_cast<int>(i));
      std::replace(path.begin(), path.end(), '\\', '/');
      ASSERT_TRUE(std::filesystem::exists(game / path))
          << test::ReadFile(state / "TarnUpdater/launcher.log");
      ASSERT_EQ(Game(path), contents[i]) << path;
    }
    EXPECT_EQ(LastLogLine(), "result: updated " + std::to_string(contents.size()) + " files");
  }
};

// A limit of two requests at once, the rest turned away as the server says.
class BusyServer : public Congestion, public ::testing::WithParamInterface<Busy> {};

TEST_P(BusyServer, SlowsThePassAndInstallsEveryFile) {
  const auto contents = PublishHeld(60, 2000, 150ms);
  server.LimitRequestsInFlight(2, GetParam());
  RunUpdate();
  ExpectInstalled(contents);
  EXPECT_GT(server.TurnedAway(), 0) << "the limit was never met";
  EXPECT_THAT(test::ReadFile(state / "TarnUpdater/launcher.log"),
              HasSubstr("busy: 2 connections at most now"));
}

INSTANTIATE_TEST_SUITE_P(Answers, BusyServer, ::testing::Values(Busy::kStatus503, Busy::kDrop),
                         [](const auto& testCase) {
                           return testCase.param == Busy::kStatus503 ? "Status503"
                                                                     : "DroppedConnection";
                         });

TEST_F(Congestion, AFileRefusedAtOneConnectionFailsAfterItsTries) {
  server.Set("/f", test::Reply::Ok("body"));
  server.LimitRequestsInFlight(0, Busy::kStatus503);
  TServerGates gates(8);
  FetchTerms terms;
  terms.Gates = &gates;
  const auto outcome = FetchFile(server.Url("/f"), (game / "f").string(), {}, terms);
  EXPECT_EQ(outcome.Result, DownloadOutcome::Kind::Failed);
  EXPECT_EQ(outcome.Reason, "HTTP 503");
  EXPECT_EQ(server.RequestCount("/f"), 5) << "alone at the server, each answer is a try";
  EXPECT_EQ(gates.For(ServerOf(server.Url("/"))).Limit(), 1u);
  EXPECT_FALSE(std::filesystem::exists(game / "f"));
}

// nginx's own limit per client address: 200 files, all installed.
class NginxLimit : public Congestion, public ::testing::WithParamInterface<int> {};

TEST_P(NginxLimit, EveryFileIsInstalled) {
  constexpr int kFiles = 200;
  std::vector<std::string> contents;
  for (int i = 0; i < kFiles; ++i) {
    // The first files are large enough that they are still arriving when
    // the pass's first requests have all been made, however slowly its
    // threads start (a sanitizer's build).
    const std::size_t size = (i < 8 ? 512 * 1024 : 48 * 1024) + 97 * static_cast<std::size_t>(i);
    contents.push_back(test::RandomBytes(size, static_cast<std::uint32_t>(i + 1)));
    patch.Add("files_critical", Name(i), contents.back());
  }
  patch.Publish();
  // A small send buffer keeps each answer in flight until the client has
  // read it, so that requests overlap at the server as over a real network.
  test::NginxExtras extras;
  extras.http = "  limit_conn_zone $binary_remote_addr zone=perclient:1m;\n";
  extras.server =
      "    limit_conn perclient " + std::to_string(GetParam()) + ";\n    limit_conn_status 503;\n";
  extras.listen = "sndbuf=4k";
  extras.accessLog = true;
  test::NginxServer nginx(served, extras);
  RunUpdate(false, nginx.Url("/"));
  ExpectInstalled(contents);
  const std::string log = nginx.AccessLog();
  EXPECT_THAT(log, HasSubstr("503 /")) << "the limit was never met";
}

INSTANTIATE_TEST_SUITE_P(Connections, NginxLimit, ::testing::Values(1, 2),
                         [](const auto& testCase) {
                           return "PerClient" + std::to_string(testCase.param);
                         });

}  // namespace
}  // namespace tarn
