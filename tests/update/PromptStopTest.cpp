// A pass that ends stops its fetchers at once, wherever they wait: inside a
// connect, a read or a wait before a retry. Each limit here is an hour, so a
// fetcher that does not stop holds the test far past its time-out.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/Internet.h"
#include "platform/os/Paths.h"
#include "tests/common/HttpTestServer.h"
#include "tests/common/WaitUntil.h"
#include "tests/update/UpdateRunFixture.h"
#include "update/install/FetchAhead.h"
#include "update/list/PatchList.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;
using test::Reply;

// Equals the 3600 seconds of the Retry-After used below, so that wait stays within maxRetryAfter.
constexpr auto kHour = std::chrono::milliseconds(3'600'000);

// One place where fetchers can be caught waiting. The test calls arrange before it builds the
// TFetchAhead, then polls holding until it returns true.
struct Holding {
  // Becomes part of the test's name, so it must be unique and made of characters gtest accepts
  // there.
  const char* name;
  // The server's address for the files, after making it hold them.
  std::function<std::string(test::UpdateRun&, const test::HangingPort&)> arrange;
  // Holds once the fetchers are where they should be stopped.
  std::function<bool(test::UpdateRun&, TFetchAhead&)> holding;
};

class PromptStop : public test::UpdateRun, public ::testing::WithParamInterface<Holding> {
 protected:
  // The current time-outs are saved before they are changed, and both settings are edited as
  // copies, so fields not named here keep their values.
  PromptStop() : savedTimeouts_(GetInternetTimeouts()) {
    TInternetTimeouts timeouts = savedTimeouts_;
    timeouts.connect = kHour;
    timeouts.idle = kHour;
    timeouts.paceWindow = kHour;
    SetInternetTimeouts(timeouts);
    TDownloadRetry retry = GetDownloadRetry();
    retry.clock = SystemWaitClock();
    retry.maxRetryAfter = kHour;
    retry.maxWaitPerFile = kHour;
    SetDownloadRetry(retry);
  }
  // The time-outs are set through a free function, not on an object of this test, so they would
  // otherwise outlast it.
  ~PromptStop() override { SetInternetTimeouts(savedTimeouts_); }

 private:
  TInternetTimeouts savedTimeouts_;
};

// The entries come straight from the lines that patch.Add returns, so no list is published or
// downloaded. Leaving the inner block destroys the TFetchAhead while its fetchers are still held,
// and that is the stop under test.
TEST_P(PromptStop, EveryFetcherStopsWithThePass) {
  std::vector<PatchEntry> entries;
  for (const char* name : {"a.dat", "b.dat", "c.dat"}) {
    entries.push_back(ReadFilesEntry(patch.Add("files_critical", name, name)));
  }
  // Declared outside the inner block so that the port outlives the fetchers connecting to it.
  test::HangingPort hanging;
  const std::string mirror = GetParam().arrange(*this, hanging);
  {
    // Must come before the TFetchAhead: GetCurrentDir supplies its target folder, and the reverse
    // order of destruction ends the fetchers before the old folder is restored.
    const test::ScopedCurrentDir here(game);
    TFetchAhead ahead(entries, GetCurrentDir() + "\\", {mirror}, 0);
    ASSERT_TRUE(test::WaitUntil([&] { return GetParam().holding(*this, ahead); }));
  }
  EXPECT_EQ(test::ListTree(game), "") << "nothing is left behind";
  EXPECT_THAT(test::ReadFile(state / "TarnUpdater/launcher.log"), ::testing::HasSubstr("stopped"));
}

// The 3 matches the three entries of the test. A false result only makes WaitUntil ask again.
bool AllFetching(TFetchAhead& ahead) {
  for (std::size_t i = 0; i < 3; ++i) {
    if (ahead.Watch(i, TFetchAhead::Stage::Fetching, 10ms).Reached != TFetchAhead::Stage::Fetching)
      return false;
  }
  std::this_thread::sleep_for(100ms);  // on their way into the connect
  return true;
}

INSTANTIATE_TEST_SUITE_P(
    Places, PromptStop,
    ::testing::Values(
        Holding{"InsideAConnect",
                [](test::UpdateRun&, const test::HangingPort& port) {
                  return "http://127.0.0.1:" + std::to_string(port.Port()) + "/";
                },
                [](test::UpdateRun&, TFetchAhead& ahead) { return AllFetching(ahead); }},
        Holding{
            "InsideARead",
            [](test::UpdateRun& run, const test::HangingPort&) {
              for (const char* name : {"/a.dat.bz2", "/b.dat.bz2", "/c.dat.bz2"}) {
                // The request arrives but gets no answer, so the fetcher stays in its read. With
                // an idle limit of an hour no retry adds to the count, and exactly three requests
                // mean one for each file.
                run.server.Set(name, Reply::Faulty(test::Fault::kNoReply));
              }
              return run.server.Url("/");
            },
            [](test::UpdateRun& run, TFetchAhead&) { return run.server.Requests().size() == 3; }},
        Holding{"InsideAWait",
                [](test::UpdateRun& run, const test::HangingPort&) {
                  Reply busy = Reply::Status(503, "busy");
                  busy.headers = {{"Retry-After", "3600"}};
                  for (const char* name : {"/a.dat.bz2", "/b.dat.bz2", "/c.dat.bz2"}) {
                    run.server.Set(name, busy);
                  }
                  return run.server.Url("/");
                },
                [](test::UpdateRun&, TFetchAhead& ahead) {
                  // Done is not expected here; the short watch serves to read RetryIn. Zero means
                  // that this entry is not yet waiting for a retry, so the answer is no until all
                  // three are.
                  for (std::size_t i = 0; i < 3; ++i) {
                    if (ahead.Watch(i, TFetchAhead::Stage::Done, 10ms).RetryIn.count() == 0)
                      return false;
                  }
                  return true;
                }}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace tarn
