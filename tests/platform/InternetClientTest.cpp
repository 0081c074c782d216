// The internet client's contract, held by whichever client the system has:
// libcurl's on Linux, WinHTTP's on Windows (run under Wine). A real server
// on 127.0.0.1 answers, misbehaving on purpose where a case asks for it.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <stop_token>
#include <string>
#include <thread>

#include "platform/os/Internet.h"
#include "tests/common/HttpTestServer.h"
#include "tests/common/WaitUntil.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;
using test::Fault;
using test::HttpTestServer;
using test::Reply;

constexpr const char* kAgent = "Ombrel_Updater";

// WinHTTP under Wine reads a reset in the body as its end: only the cut
// shows there.
#ifdef _WIN32
constexpr TInternetFailure kAfterReset = TInternetFailure::Transient;
#else
// Here the reset itself is noticed, which sets it apart from a body that merely ends too early.
constexpr TInternetFailure kAfterReset = TInternetFailure::Dropped;
#endif

// Short limits: a stall ends within a second, whatever arrived before it.
TInternetTimeouts ShortLimits() {
  TInternetTimeouts limits;
  limits.Connect = 5000ms;
  limits.Idle = 500ms;
  // A minute is far longer than these cases run, so the pace rule stays out of the way and Idle
  // alone ends a stall.
  limits.PaceWindow = 60'000ms;
  return limits;
}

// What one answer delivered; intact is the result of the last Read, so it tells a complete body
// from a broken one.
struct Body {
  std::string bytes;
  bool intact = true;
};

// Reads until a call yields no bytes. Both the regular end and a failure give a count of 0, so
// only the flag of that last call tells them apart. Bytes are appended before the count is tested,
// which keeps everything that arrived before a failure.
Body ReadAll(TInternetUrl& answer) {
  Body body;
  std::array<char, 1024> buffer;
  std::size_t count = 0;
  do {
    body.intact = answer.Read(buffer.data(), buffer.size(), count);
    body.bytes.append(buffer.data(), count);
  } while (count != 0);
  return body;
}

// Gives each test a server and a client of its own, so replies, recorded requests and the
// connection count start afresh. Failures to open land in error_; failures while reading a body
// are found in the answer's own Error().
class InternetClient : public ::testing::Test {
 protected:
  std::unique_ptr<TInternetUrl> Open(const std::string& path,
                                     const std::vector<std::string>& headers = {}) {
    // Cleared first, so that a test with several opens never judges the failure of an earlier one.
    error_ = {};
    return internet_.OpenUrl(server_.Url(path), headers, &error_);
  }

  HttpTestServer server_;
  TInternet internet_{kAgent, ShortLimits()};
  TInternetError error_;
};

TEST_F(InternetClient, AnyStatusIsAnAnswerWithItsHeaderAndBody) {
  // 5000 bytes exceed the 1024-byte buffer of ReadAll, so the body has to be put together from
  // several reads.
  Reply ok = Reply::Ok(std::string(5000, 'x'));
  ok.etag = "\"v1\"";
  server_.Set("/a.bin", ok);
  auto answer = Open("/a.bin");
  ASSERT_NE(answer, nullptr) << error_.Reason;
  EXPECT_EQ(answer->Status(), 200);
  EXPECT_EQ(answer->Header("etag"), "\"v1\"");
  EXPECT_EQ(answer->Header("Content-Length"), "5000");
  const Body body = ReadAll(*answer);
  EXPECT_TRUE(body.intact);
  EXPECT_EQ(body.bytes, std::string(5000, 'x'));

  // An HTTP error status is still an answer: the pointer is set and the body readable. Only a
  // failure to get any reply gives null.
  server_.Set("/gone", Reply::Status(404, "<html>no</html>"));
  answer = Open("/gone");
  ASSERT_NE(answer, nullptr) << error_.Reason;
  EXPECT_EQ(answer->Status(), 404);
  EXPECT_EQ(ReadAll(*answer).bytes, "<html>no</html>");
  EXPECT_EQ(server_.Requests().back().headers.at("user-agent"), kAgent);
}

TEST_F(InternetClient, ExtraHeaderLinesAskForTheRest) {
  server_.Set("/a.bin", Reply::Ok("0123456789"));
  // The line is passed without a line end. Starting at offset 4 of 10 bytes leaves 4 to 9, six
  // bytes.
  const auto answer = Open("/a.bin", {"Range: bytes=4-"});
  ASSERT_NE(answer, nullptr) << error_.Reason;
  EXPECT_EQ(answer->Status(), 206);
  EXPECT_EQ(answer->Header("Content-Range"), "bytes 4-9/10");
  EXPECT_EQ(ReadAll(*answer).bytes, "456789");
  EXPECT_EQ(server_.Requests().back().headers.at("range"), "bytes=4-");
}

TEST_F(InternetClient, RedirectsAreFollowedToHttpOnly) {
  server_.Set("/old", Reply::Redirect(302, server_.Url("/new")));
  server_.Set("/new", Reply::Ok("moved"));
  auto answer = Open("/old");
  ASSERT_NE(answer, nullptr) << error_.Reason;
  EXPECT_EQ(answer->Status(), 200);
  EXPECT_EQ(ReadAll(*answer).bytes, "moved");

  // The target leaves HTTP, and both ways of refusing it are accepted below.
  server_.Set("/elsewhere", Reply::Redirect(301, "ftp://127.0.0.1/file"));
  answer = Open("/elsewhere");
  if (answer != nullptr) {
    // A client that does not follow it hands over the redirect itself, never
    // the other scheme's content.
    EXPECT_EQ(answer->Status(), 301);
  } else {
    // Asking again would lead to the same target, so the failure must not invite another try.
    EXPECT_EQ(error_.Failure, TInternetFailure::Permanent) << error_.Reason;
  }
}

TEST_F(InternetClient, AddressesThatNoTryCanReachArePermanentFailures) {
  for (const std::string url : {"ftp://127.0.0.1/a", "http://", "not an address"}) {
    SCOPED_TRACE(url);
    TInternetError error;
    EXPECT_EQ(internet_.OpenUrl(url, {}, &error), nullptr);
    EXPECT_EQ(error.Failure, TInternetFailure::Permanent) << error.Reason;
    EXPECT_FALSE(error.Reason.empty());
  }
}

// What a busy server does to a connection: another try may do.
TEST_F(InternetClient, ARefusedConnectionMayPassOnTheNextTry) {
  // Kept alive to the end of the test, so the port goes on refusing while the client tries it.
  const test::RefusingPort refusing;
  TInternetError error;
  const auto url = "http://127.0.0.1:" + std::to_string(refusing.Port()) + "/a";
  EXPECT_EQ(internet_.OpenUrl(url, {}, &error), nullptr);
  // As a busy server answers: the download pass takes it as congestion.
  EXPECT_EQ(error.Failure, TInternetFailure::Dropped) << error.Reason;

  // Here the connection is accepted and then closed before any reply; it must be classed like a
  // refused one.
  server_.Set("/closed", Reply::Faulty(Fault::kCloseWithoutReply));
  EXPECT_EQ(Open("/closed"), nullptr);
  EXPECT_EQ(error_.Failure, TInternetFailure::Dropped) << error_.Reason;
}

TEST_F(InternetClient, ABodyThatBreaksOffKeepsWhatArrivedAndSaysWhy) {
  const std::string content(20000, 'y');
  // Both faults come after 6000 of the 20000 bytes. The answer has already been opened by then, so
  // the failure shows in the body and not in Open.
  const struct {
    Fault fault;
    TInternetFailure failure;
  } cases[] = {{Fault::kShortBody, TInternetFailure::Transient},
               {Fault::kResetMidBody, kAfterReset}};
  for (const auto& [fault, failure] : cases) {
    SCOPED_TRACE(static_cast<int>(fault));
    server_.Set("/a.bin", Reply::Faulty(fault, content, 6000));
    const auto answer = Open("/a.bin");
    ASSERT_NE(answer, nullptr) << error_.Reason;
    const Body body = ReadAll(*answer);
    EXPECT_FALSE(body.intact);
    // The received bytes must be a true prefix, but their number is left open up to 6000: a TCP
    // reset may discard data that the reader has not fetched yet.
    EXPECT_EQ(body.bytes, content.substr(0, body.bytes.size()));
    EXPECT_LE(body.bytes.size(), 6000u);
    EXPECT_EQ(answer->Error().Failure, failure) << answer->Error().Reason;
  }
}

TEST_F(InternetClient, SilenceEndsAsAStall) {
  // Not even a status line arrives, so Open itself fails once the 500 ms idle limit has passed.
  server_.Set("/quiet", Reply::Faulty(Fault::kNoReply));
  EXPECT_EQ(Open("/quiet"), nullptr);
  EXPECT_EQ(error_.Failure, TInternetFailure::Stalled) << error_.Reason;

  // This time the header and 3000 bytes arrive before the silence. Open succeeds, the stall
  // appears in the answer's error, and all 3000 bytes are kept.
  server_.Set("/a.bin", Reply::Faulty(Fault::kStallMidBody, std::string(20000, 'z'), 3000));
  const auto answer = Open("/a.bin");
  ASSERT_NE(answer, nullptr) << error_.Reason;
  const Body body = ReadAll(*answer);
  EXPECT_FALSE(body.intact);
  EXPECT_EQ(body.bytes.size(), 3000u);
  EXPECT_EQ(answer->Error().Failure, TInternetFailure::Stalled) << answer->Error().Reason;
}

TEST_F(InternetClient, ATrickleUnderThePaceEndsAsAStall) {
  TInternetTimeouts limits = ShortLimits();
  // The window has to be short here: with the fixture's full minute the test would run far longer
  // before the pace is judged.
  limits.PaceWindow = 300ms;
  limits.MinPace = 1'000'000;
  // The limits are fixed when a client is made, so this case needs one of its own beside the
  // fixture's.
  TInternet slow(kAgent, limits);
  Reply trickle = Reply::Faulty(Fault::kTrickle, std::string(100'000, 't'), 100);
  // Ten bytes every 10 ms is about 1000 a second, so the whole body would take some 100 s. The
  // gaps stay far below the 500 ms idle limit, which leaves the pace rule as the only one that can
  // end this.
  trickle.trickleEvery = 10ms;
  trickle.trickleBytes = 10;
  server_.Set("/a.bin", trickle);
  TInternetError error;
  const auto answer = slow.OpenUrl(server_.Url("/a.bin"), {}, &error);
  ASSERT_NE(answer, nullptr) << error.Reason;
  const Body body = ReadAll(*answer);
  EXPECT_FALSE(body.intact);
  EXPECT_LT(body.bytes.size(), 100'000u);
  EXPECT_EQ(answer->Error().Failure, TInternetFailure::Stalled) << answer->Error().Reason;
}

TEST_F(InternetClient, SmallFilesShareOneConnection) {
  for (int i = 0; i < 3; ++i) server_.Set("/f" + std::to_string(i), Reply::Ok("small"));
  for (int i = 0; i < 3; ++i) {
    // The client is destroyed at the end of each pass, so the connection must outlive it to be
    // used again. Reading each body to its end matters too: an HTTP/1.1 connection can carry the
    // next request only after that.
    TInternet internet(kAgent, ShortLimits());  // one per file, as the downloads make them
    const auto answer = internet.OpenUrl(server_.Url("/f" + std::to_string(i)));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(ReadAll(*answer).bytes, "small");
  }
  EXPECT_EQ(server_.ConnectionCount(), 1);
}

}  // namespace
}  // namespace tarn
