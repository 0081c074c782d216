// Downloads over links that break, servers that are busy, and servers that
// hold a download without finishing it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/update/DownloadFixture.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;
using test::Fault;
using test::RandomBytes;
using test::Reply;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using Kind = DownloadOutcome::Kind;

// Large enough that the cut points used below (20,000 to 55,000) all fall well inside the body.
constexpr std::size_t kSize = 100'000;
// The quotes belong to the value: HTTP entity tags are quoted strings, and the tests compare this
// text unchanged with the If-Range header of the next request.
const std::string kTag = "\"v1\"";

// The position counts bytes of this one answer, not of the file. A resumed answer cut at 25,000
// after a first cut at 30,000 leaves 55,000 bytes of the file on disk.
Reply Cut(Fault fault, std::string body, std::size_t at, std::string etag = kTag) {
  Reply reply = Reply::Faulty(fault, std::move(body), at);
  reply.etag = std::move(etag);
  return reply;
}

// With ranges set to false the server answers a Range request with the full body, so the
// downloader has to notice that it did not get the part it asked for.
Reply Whole(std::string body, std::string etag = kTag, bool ranges = true) {
  Reply reply = Reply::Ok(std::move(body));
  reply.etag = std::move(etag);
  reply.ranges = ranges;
  return reply;
}

using DownloadRecovery = test::DownloadFixture;

// One file's answers in turn, what each request must have asked for, and the
// file that must result.
struct Interrupted {
  const char* name;
  // A plain function pointer is enough because the lambdas capture nothing. The bodies are
  // arguments since they are only made inside the test.
  std::vector<Reply> (*replies)(const std::string& body, const std::string& other);
  // The length of this list is also the number of requests the case expects, and ifRanges is read
  // with the same index, so both lists need the same length.
  std::vector<std::string> ranges;    // Range of each request ("" none, "?" any)
  std::vector<std::string> ifRanges;  // If-Range of each request ("" none, "?" any)
  bool endsWithOther;                 // the file is the second version of the body
};

class InterruptedTest : public DownloadRecovery,
                        public ::testing::WithParamInterface<Interrupted> {};

TEST_P(InterruptedTest, EndsWithTheRightFile) {
  const Interrupted& c = GetParam();
  const std::string body = RandomBytes(kSize);
  // RandomBytes seeds its generator with the size, so two bodies of equal size would be identical.
  // One byte more gives the second version other content as well as another length.
  const std::string other = RandomBytes(kSize + 1);
  server.SetSequence("/f", c.replies(body, other));
  ASSERT_TRUE(Download(server.Url("/f"), "f"));
  const std::string& expected = c.endsWithOther ? other : body;
  // Comparing to a bool keeps a failure short; EXPECT_EQ would print two binary strings of 100,000
  // bytes.
  EXPECT_TRUE(test::ReadFile(dir / "f") == expected) << "the file differs from the served one";

  const auto requests = server.Requests();
  // This must stop the test on a mismatch, because the loop below indexes the case's lists by
  // request number.
  ASSERT_EQ(requests.size(), c.ranges.size());
  for (std::size_t i = 0; i < requests.size(); ++i) {
    SCOPED_TRACE("request " + std::to_string(i + 1));
    // A missing header reads as "", which is how a case writes that none may be sent. The lookup
    // uses lower-case names.
    const auto header = [&](const char* name) {
      const auto found = requests[i].headers.find(name);
      return found == requests[i].headers.end() ? std::string() : found->second;
    };
    if (c.ranges[i] != "?") {
      EXPECT_EQ(header("range"), c.ranges[i]);
    }
    if (c.ifRanges[i] != "?") {
      EXPECT_EQ(header("if-range"), c.ifRanges[i]);
    }
  }
  // The bar follows the file: it ends at its size before the reset.
  const auto bar = Bar();
  // The index below would wrap around on a shorter list, hence an assertion that ends the test.
  ASSERT_GE(bar.size(), 2u);
  EXPECT_EQ(bar[bar.size() - 2], "file-pos " + std::to_string(expected.size()));
  EXPECT_THAT(Log(), HasSubstr("try 1 failed"));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, InterruptedTest,
    ::testing::Values(
        Interrupted{"CutTwiceResumesTwice",
                    [](const std::string& body, const std::string&) {
                      // The second answer starts at 30,000 and breaks after 25,000 more, so the
                      // third request must ask from 55,000. Asking from 25,000 would mean the
                      // earlier part was forgotten.
                      return std::vector{Cut(Fault::kShortBody, body, 30'000),
                                         Cut(Fault::kShortBody, body, 25'000), Whole(body)};
                    },
                    {"", "bytes=30000-", "bytes=55000-"},
                    {"", kTag, kTag},
                    false},
        Interrupted{"ResetResumes",
                    [](const std::string& body, const std::string&) {
                      // A reset can discard bytes that were sent but not yet read, so the point of
                      // resumption is not certain to be 40,000. The case accepts any Range and
                      // still checks the validator.
                      return std::vector{Cut(Fault::kResetMidBody, body, 40'000), Whole(body)};
                    },
                    {"", "?"},
                    {"", kTag},
                    false},
        Interrupted{"DateIsTheValidatorWithoutETag",
                    [](const std::string& body, const std::string&) {
                      // Without an ETag, the Last-Modified date has to travel back word for word
                      // as If-Range. The second answer is the whole body again, so the 30,000
                      // bytes already stored must not stay in front of it.
                      Reply cut = Cut(Fault::kShortBody, body, 30'000, "");
                      cut.headers = {{"Last-Modified", "Tue, 04 Mar 2025 10:00:00 GMT"}};
                      return std::vector{cut, Whole(body, "", false)};
                    },
                    {"", "bytes=30000-"},
                    {"", "Tue, 04 Mar 2025 10:00:00 GMT"},
                    false},
        Interrupted{"RangeIgnoredStartsOver",
                    [](const std::string& body, const std::string&) {
                      // The request still asks from 30,000, but the answer starts at byte 0.
                      // Appending it would give a file of 130,000 bytes.
                      Reply cut = Cut(Fault::kShortBody, body, 30'000);
                      cut.ranges = false;
                      return std::vector{cut, Whole(body, kTag, false)};
                    },
                    {"", "bytes=30000-"},
                    {"", kTag},
                    false},
        Interrupted{
            "ChangedETagStartsOver",
            [](const std::string& body, const std::string& other) {
              // The If-Range still names the old tag, so the server sends the new version whole
              // and the file must end at 100,001 bytes.
              return std::vector{Cut(Fault::kShortBody, body, 30'000), Whole(other, "\"v2\"")};
            },
            {"", "bytes=30000-"},
            {"", kTag},
            true},
        Interrupted{"ChangedFileBehindAnUncheckedRangeStartsOver",
                    [](const std::string& body, const std::string& other) {
                      // A server that ignores If-Range: the new version's
                      // ETag and length on its partial answer give it away.
                      Reply changed = Whole(other, "\"v2\"");
                      // With the reply's own tag empty the server has nothing to compare If-Range
                      // with and sends a part, while the header still shows the new tag. The part
                      // is thrown away and a third request, without Range or If-Range, gets this
                      // same last answer in full.
                      changed.etag.clear();
                      changed.headers = {{"ETag", "\"v2\""}};
                      return std::vector{Cut(Fault::kShortBody, body, 30'000), changed};
                    },
                    {"", "bytes=30000-", ""},
                    {"", kTag, ""},
                    true}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(DownloadRecovery, BytesOfTheFileTravelOnceAcrossResumes) {
  const std::string body = RandomBytes(kSize);
  // The parts are 20,000, 20,000 and 60,000 bytes, together exactly the size of the file.
  server.SetSequence("/f", {Cut(Fault::kShortBody, body, 20'000),
                            Cut(Fault::kShortBody, body, 20'000), Whole(body)});
  ASSERT_TRUE(Download(server.Url("/f"), "f"));
  EXPECT_EQ(server.RequestCount("/f"), 3);
  // Allows 300 bytes of response head for each of the three answers. The limit is then 100,900
  // bytes, which a single restart from zero would exceed by far.
  constexpr std::uint64_t kHeadAllowance = 3 * 300;
  EXPECT_LE(server.BytesSent(), kSize + kHeadAllowance);
}

// The answers alternate between two versions, so each resume finds another file, starts over and
// breaks at 30,000 again. The first try gains ground from nothing and the next five do not, which
// makes six requests. Ten prepared answers are more than the test uses.
TEST_F(DownloadRecovery, FileThatChangesOnEveryTryFailsAfterItsTries) {
  const std::string first = RandomBytes(kSize), second = RandomBytes(kSize + 1);
  std::vector<Reply> replies;
  replies.reserve(10);
  for (int i = 0; i < 10; ++i) {
    replies.push_back(i % 2 == 0 ? Cut(Fault::kShortBody, first, 30'000, "\"a\"")
                                 : Cut(Fault::kShortBody, second, 30'000, "\"b\""));
  }
  server.SetSequence("/f", replies);
  const DownloadOutcome outcome = Fetch(server.Url("/f"), "f");
  EXPECT_EQ(outcome.Result, Kind::Failed);
  EXPECT_EQ(server.RequestCount("/f"), 6) << "only the first try got further than any before";
  EXPECT_FALSE(std::filesystem::exists(dir / "f"));
}

TEST_F(DownloadRecovery, BusyServerIsAskedAgainAfterItsRetryAfter) {
  const std::string body = RandomBytes(5000);
  Reply busy = Reply::Status(503, "busy");
  busy.headers = {{"Retry-After", "1"}};
  server.SetSequence("/f", {busy, Reply::Ok(body)});
  // Gives the wait a caption and a detail text to extend and then restore. The events are cleared
  // afterwards so that only the wait's own updates are compared.
  test::RunOnWorker([&] { worker.SetStatus("Downloading", "data\\maps\\a.dat"); });
  window.events.clear();
  ASSERT_TRUE(Download(server.Url("/f"), "f"));
  EXPECT_EQ(test::ReadFile(dir / "f"), body);
  EXPECT_EQ(server.RequestCount("/f"), 2);
  // The server's one second replaces the 10 ms first delay set by the fixture. The sleep is on the
  // manual clock, so no real time passes.
  EXPECT_THAT(clock->Sleeps(), ElementsAre(1000ms));
  EXPECT_THAT(window.Filtered({"status"}),
              ElementsAre("status Downloading|data\\maps\\a.dat (retrying in 1 s)",
                          "status Downloading|data\\maps\\a.dat"));
  // The suffix about retrying is for display only and must not remain in the worker's own text.
  EXPECT_EQ(worker.DetailText, "data\\maps\\a.dat");
  EXPECT_THAT(Log(), HasSubstr("try 1 failed: HTTP 503"));
}

TEST_F(DownloadRecovery, LongWaitsCountDownAndStopAtTheCap) {
  // Starts from the fixture's settings so that the manual clock stays in place and only the cap
  // changes. The fixture's destructor puts the saved settings back.
  TDownloadRetry retry = GetDownloadRetry();
  retry.MaxRetryAfter = 2s;
  SetDownloadRetry(retry);
  Reply busy = Reply::Status(503, "busy");
  busy.headers = {{"Retry-After", "3600"}};
  server.SetSequence("/f", {busy, Reply::Ok("body")});
  ASSERT_TRUE(Download(server.Url("/f"), "f"));
  // No status was set, so caption and detail are empty. The 3600 s asked for are cut to 2 s and
  // slept one second at a time, each with its own countdown text.
  EXPECT_THAT(window.Filtered({"status"}),
              ElementsAre("status | (retrying in 2 s)", "status | (retrying in 1 s)", "status |"));
  EXPECT_THAT(clock->Sleeps(), ElementsAre(1000ms, 1000ms));
}

// Retry-After: 3600 on two mirrors: the file waits two minutes in all, not
// a minute per try at each of them.
TEST_F(DownloadRecovery, WaitingForOneFileEndsAfterTwoMinutesAcrossMirrors) {
  Reply busy = Reply::Status(503, "busy");
  busy.headers = {{"Retry-After", "3600"}};
  server.Set("/a/f", busy);
  server.Set("/b/f", busy);
  // The first mirror is asked, then again after 60 s and after another 60 s. That uses up the 120
  // s for this file, so the second mirror gets one request and no wait.
  const DownloadOutcome outcome =
      FetchFromMirrors({server.Url("/a/"), server.Url("/b/")}, 0, "f", Local("f"), {});
  EXPECT_EQ(outcome.Result, Kind::Failed);
  EXPECT_EQ(outcome.Reason, "HTTP 503");
  EXPECT_EQ(clock->Slept(), 120s);
  EXPECT_EQ(server.RequestCount("/a/f"), 3) << "each wait at most a minute";
  EXPECT_EQ(server.RequestCount("/b/f"), 1) << "the next mirror is asked once, without waiting";
  EXPECT_THAT(Log(), HasSubstr("this file waited 120 s in all"));
  EXPECT_FALSE(std::filesystem::exists(dir / "f"));
}

// Servers that hold a try without ending it: each try ends at the stall
// limits, counts as a try without progress whatever arrived, and the file
// fails after its tries.
struct Holding {
  const char* name;
  Reply reply;
  // Part of the expected reason; it tells which of the two stall limits ended the try.
  const char* reason;
};

class StallTest : public DownloadRecovery, public ::testing::WithParamInterface<Holding> {};

TEST_P(StallTest, FailsAfterItsTries) {
  // The idle limit of 400 ms ends tries on a silent server. The 1 s pace window is for a server
  // that keeps sending, but too slowly.
  ShortenStallLimits(400ms, 1s);
  server.Set("/f", GetParam().reply);
  const DownloadOutcome outcome = Fetch(server.Url("/f"), "f");
  EXPECT_EQ(outcome.Result, Kind::Failed);
  EXPECT_THAT(outcome.Reason, HasSubstr(GetParam().reason));
  EXPECT_EQ(server.RequestCount("/f"), 5);
  EXPECT_FALSE(std::filesystem::exists(dir / "f"));
  EXPECT_THAT(Log(), HasSubstr("given up after 5 tries in a row without progress"));
}

// A byte flow with gaps of 100 ms never reaches the 400 ms idle limit, so only the pace check can
// end this try.
Reply Trickle() {
  Reply reply = Reply::Faulty(Fault::kTrickle, std::string(100'000, 't'), 0);
  reply.trickleEvery = 100ms;
  return reply;
}

// The first two servers fall silent, before or during the body, and meet the idle limit. The last
// one is stopped for its pace, and the 1024 in its reason is the default minimum of
// ShortenStallLimits.
INSTANTIATE_TEST_SUITE_P(
    Servers, StallTest,
    ::testing::Values(Holding{"NeverAnswers", Reply::Faulty(Fault::kNoReply), "nothing received"},
                      Holding{"StopsMidBody",
                              Reply::Faulty(Fault::kStallMidBody, std::string(100'000, 's'), 500),
                              "nothing received"},
                      Holding{"Trickles", Trickle(), "under 1024 bytes/s"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace tarn
