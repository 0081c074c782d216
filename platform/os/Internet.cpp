#include "platform/os/Internet.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/os/CurlEngine.h"
#include "platform/os/HttpHeaders.h"

namespace tarn {
namespace {

using Clock = std::chrono::steady_clock;

// libcurl hands over at most this much per call; a larger piece means fewer
// trips through its state machine on a fast link.
constexpr long kReceiveChunk = 256 * 1024;
// Received but not yet read: beyond this the transfer pauses until reads
// catch up, so a body never piles up in memory.
constexpr std::size_t kMaxBuffered = 4 * kReceiveChunk;
constexpr int kPollMs = 1000;
constexpr long kMaxRedirects = 30;

std::atomic<long long> gConnectMs{TInternetTimeouts{}.connect.count()};
std::atomic<long long> gIdleMs{TInternetTimeouts{}.idle.count()};

}  // namespace

void SetInternetTimeouts(const TInternetTimeouts& timeouts) {
  gConnectMs = timeouts.connect.count();
  gIdleMs = timeouts.idle.count();
}

TInternetTimeouts GetInternetTimeouts() {
  return {std::chrono::milliseconds(gConnectMs.load()), std::chrono::milliseconds(gIdleMs.load())};
}

// One GET on an engine taken from the idle set. libcurl pushes the body into
// OnBody; Read pulls it out, driving libcurl only while nothing is buffered.
class TInternetUrl::Transfer {
 public:
  Transfer() : engine_(TCurlEngine::Take()) {}
  ~Transfer() {
    if (added_) curl_multi_remove_handle(engine_->Multi(), engine_->Easy());
    TCurlEngine::Give(std::move(engine_));
  }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  bool Open(const std::string& url, const std::string& agent, const TInternetTimeouts& timeouts);
  bool Read(char* out, std::size_t count, std::size_t& bytesRead);

 private:
  void Configure(const std::string& url, const std::string& agent,
                 const TInternetTimeouts& timeouts);
  void Pump();
  void Fail(CURLcode reason);
  void CollectResult();
  std::size_t Buffered() const { return buffer_.size() - readPos_; }
  static int OnRequestReady(void* self, char*, char*, int, int);
  static std::size_t OnHeader(char* data, std::size_t, std::size_t size, void* self);
  static std::size_t OnBody(char* data, std::size_t, std::size_t size, void* self);

  std::unique_ptr<TCurlEngine> engine_;
  std::chrono::milliseconds idle_{0};
  bool added_ = false;
  bool requestSent_ = false;    // connected: from here on the idle time-out applies
  std::uint64_t activity_ = 0;  // counts everything that arrived
  std::optional<Clock::time_point> waitingSince_;
  std::vector<char> buffer_;
  std::size_t readPos_ = 0;
  bool paused_ = false;
  bool redirectAnnounced_ = false;  // the response under way names a Location
  bool headerDone_ = false;         // the header of the final response is in
  bool finished_ = false;
  CURLcode result_ = CURLE_OK;
};

void TInternetUrl::Transfer::Configure(const std::string& url, const std::string& agent,
                                       const TInternetTimeouts& timeouts) {
  // Every transfer sets the same options, so an engine needs no reset (which
  // would also drop and reallocate the receive buffer each time).
  CURL* easy = engine_->Easy();
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connect.count()));
  idle_ = timeouts.idle;
  curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &Transfer::OnRequestReady);
  curl_easy_setopt(easy, CURLOPT_PREREQDATA, this);
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveChunk);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
}

bool TInternetUrl::Transfer::Open(const std::string& url, const std::string& agent,
                                  const TInternetTimeouts& timeouts) {
  Configure(url, agent, timeouts);
  if (curl_multi_add_handle(engine_->Multi(), engine_->Easy()) != CURLM_OK) return false;
  added_ = true;
  while (!headerDone_ && !finished_) Pump();
  // A body-less answer may finish before its header was seen as final.
  return headerDone_ || result_ == CURLE_OK;
}

bool TInternetUrl::Transfer::Read(char* out, std::size_t count, std::size_t& bytesRead) {
  bytesRead = 0;
  while (bytesRead < count) {
    if (Buffered() > 0) {
      const std::size_t n = std::min(count - bytesRead, Buffered());
      std::memcpy(out + bytesRead, buffer_.data() + readPos_, n);
      readPos_ += n;
      bytesRead += n;
      continue;
    }
    buffer_.clear();
    readPos_ = 0;
    if (paused_) {
      paused_ = false;
      curl_easy_pause(engine_->Easy(), CURLPAUSE_CONT);  // hands the held piece to OnBody
    } else if (finished_) {
      break;
    } else {
      Pump();
    }
  }
  return bytesRead > 0 || result_ == CURLE_OK;
}

void TInternetUrl::Transfer::Pump() {
  const std::uint64_t activityBefore = activity_;
  int running = 0;
  if (curl_multi_perform(engine_->Multi(), &running) != CURLM_OK) {
    Fail(CURLE_RECV_ERROR);
    return;
  }
  CollectResult();
  if (finished_ || paused_ || activity_ != activityBefore) {
    waitingSince_.reset();
    return;
  }
  // Idle time is time spent waiting here, not time the reader took.
  const auto now = Clock::now();
  if (!waitingSince_) waitingSince_ = now;
  auto wait = std::chrono::milliseconds(kPollMs);
  if (requestSent_) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(*waitingSince_ + idle_ - now);
    if (left.count() <= 0) {
      Fail(CURLE_OPERATION_TIMEDOUT);
      return;
    }
    wait = std::min(wait, left);
  }
  curl_multi_poll(engine_->Multi(), nullptr, 0, static_cast<int>(wait.count()), nullptr);
}

void TInternetUrl::Transfer::Fail(CURLcode reason) {
  finished_ = true;
  result_ = reason;
}

void TInternetUrl::Transfer::CollectResult() {
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(engine_->Multi(), &queued)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == engine_->Easy()) {
      finished_ = true;
      result_ = message->data.result;
    }
  }
}

int TInternetUrl::Transfer::OnRequestReady(void* self, char*, char*, int, int) {
  auto& transfer = *static_cast<Transfer*>(self);
  transfer.requestSent_ = true;
  ++transfer.activity_;
  return CURL_PREREQFUNC_OK;
}

std::size_t TInternetUrl::Transfer::OnHeader(char* data, std::size_t, std::size_t size,
                                             void* self) {
  auto& transfer = *static_cast<Transfer*>(self);
  ++transfer.activity_;
  switch (ClassifyHeaderLine(std::string_view(data, size))) {
    case THeaderLine::StatusLine:
      transfer.redirectAnnounced_ = false;
      break;
    case THeaderLine::Location:
      transfer.redirectAnnounced_ = true;
      break;
    case THeaderLine::End: {
      long status = 0;
      curl_easy_getinfo(transfer.engine_->Easy(), CURLINFO_RESPONSE_CODE, &status);
      if (IsFinalResponse(status, transfer.redirectAnnounced_)) transfer.headerDone_ = true;
      break;
    }
    case THeaderLine::Other:
      break;
  }
  return size;
}

std::size_t TInternetUrl::Transfer::OnBody(char* data, std::size_t, std::size_t size, void* self) {
  auto& transfer = *static_cast<Transfer*>(self);
  if (transfer.Buffered() > 0 && transfer.Buffered() + size > kMaxBuffered) {
    transfer.paused_ = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  ++transfer.activity_;
  transfer.headerDone_ = true;
  transfer.buffer_.insert(transfer.buffer_.end(), data, data + size);
  return size;
}

TInternet::TInternet(std::string agent, TInternetTimeouts timeouts)
    : agent_(std::move(agent)), timeouts_(timeouts) {}

std::unique_ptr<TInternetUrl> TInternet::OpenUrl(const std::string& url) {
  auto transfer = std::make_unique<TInternetUrl::Transfer>();
  if (!transfer->Open(url, agent_, timeouts_)) return nullptr;
  return std::make_unique<TInternetUrl>(std::move(transfer));
}

TInternetUrl::TInternetUrl(std::unique_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}

TInternetUrl::~TInternetUrl() = default;

bool TInternetUrl::Read(void* buffer, std::size_t count, std::size_t& bytesRead) {
  return transfer_->Read(static_cast<char*>(buffer), count, bytesRead);
}

}  // namespace tarn
