/*
 * Fetches one HTTP or HTTPS body per handle by driving libcurl's multi interface on the calling
 * thread, with no thread of its own. OpenUrl builds a Transfer on a borrowed engine and pumps it
 * until the final header is in; Read then copies from a buffer and pumps again once that is empty.
 * Each Pump lets libcurl run the callbacks, which fill the buffer, the header lines and the
 * counters, and then collects a result or waits under the time limits. A failure is kept in the
 * Transfer, and bytes already buffered are still delivered before Read reports it.
 */
#include "platform/os/Internet.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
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
// Longest single wait in Wait, so Pump regains control at least this often to drive libcurl and
// look at the stop token.
constexpr int kPollMs = 1000;
constexpr long kMaxRedirects = 30;

// Guards gTimeouts. The limits are copied in and out under it, so a later change leaves existing
// clients as they are.
std::mutex gTimeoutsLock;
TInternetTimeouts gTimeouts;

// Failures that no other try at the same address can cure, and those a busy
// server gives. Everything else (resolver and connect time-outs, a body cut
// off, a TLS handshake broken off) may pass.
TInternetFailure Classify(CURLcode code) {
  switch (code) {
    case CURLE_OK:
      return TInternetFailure::None;
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
      return TInternetFailure::Dropped;
    case CURLE_ABORTED_BY_CALLBACK:
      return TInternetFailure::Stopped;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_NOT_BUILT_IN:
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return TInternetFailure::Permanent;
    default:
      return TInternetFailure::Transient;
  }
}

struct SlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct UrlFree {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// Empty when the part is absent. The text belongs to libcurl's allocator, so it is copied and then
// released with curl_free.
std::string UrlPart(CURLU* url, CURLUPart part, unsigned flags) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, flags) != CURLUE_OK) return {};
  std::string value(text);
  curl_free(text);
  return value;
}

constexpr const char* kStopped = "stopped: the download was called off";

// Cuts down to tenths and drops a zero tenth: 1999 ms gives 19 tenths and "1.9 s", 30000 ms gives
// "30 s".
std::string Seconds(std::chrono::milliseconds duration) {
  const auto tenths = duration.count() / 100;
  return std::to_string(tenths / 10) + (tenths % 10 != 0 ? "." + std::to_string(tenths % 10) : "") +
         " s";
}

}  // namespace

void SetInternetTimeouts(const TInternetTimeouts& timeouts) {
  std::lock_guard guard(gTimeoutsLock);
  gTimeouts = timeouts;
}

TInternetTimeouts GetInternetTimeouts() {
  std::lock_guard guard(gTimeoutsLock);
  return gTimeouts;
}

// One GET on an engine taken from the idle set. libcurl pushes the body into
// OnBody; Read pulls it out, driving libcurl only while nothing is buffered.
class TInternetUrl::Transfer {
 public:
  explicit Transfer(std::stop_token stop) : engine_(TCurlEngine::Take()), stop_(std::move(stop)) {}
  // The order matters: the easy handle must leave the multi handle before the engine goes back,
  // and must forget the header list, which libcurl does not copy and which is freed with this
  // object's members.
  ~Transfer() {
    wake_.reset();  // no wake-up may reach the engine once it is given back
    if (added_) curl_multi_remove_handle(engine_->Multi(), engine_->Easy());
    curl_easy_setopt(engine_->Easy(), CURLOPT_HTTPHEADER, nullptr);
    TCurlEngine::Give(std::move(engine_));
  }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  bool Open(const std::string& url, const std::string& agent,
            const std::vector<std::string>& headers, const TInternetTimeouts& timeouts);
  bool Read(char* out, std::size_t count, std::size_t& bytesRead);
  int Status() const { return status_; }
  const std::vector<std::string>& HeaderLines() const { return headerLines_; }
  const TInternetError& Error() const { return error_; }

 private:
  void Configure(const std::string& url, const std::string& agent,
                 const std::vector<std::string>& headers, const TInternetTimeouts& timeouts);
  void Pump();
  void Wait();
  void KeepPace(Clock::duration spent);
  void Fail(TInternetFailure failure, std::string reason);
  void CollectResult();
  std::size_t Buffered() const { return buffer_.size() - readPos_; }
  static int OnRequestReady(void* self, char*, char*, int, int);
  static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
  static std::size_t OnHeader(char* data, std::size_t, std::size_t size, void* self);
  static std::size_t OnBody(char* data, std::size_t, std::size_t size, void* self);

  std::unique_ptr<TCurlEngine> engine_;
  std::stop_token stop_;
  // Wakes a wait for the network as soon as stop is requested.
  std::optional<std::stop_callback<std::function<void()>>> wake_;
  std::unique_ptr<curl_slist, SlistFree> requestHeaders_;
  TInternetTimeouts limits_;
  // Stays false when the handle could not be added, so the destructor does not remove what was
  // never there.
  bool added_ = false;
  bool requestSent_ = false;    // connected: from here on the stall limits apply
  std::uint64_t activity_ = 0;  // counts everything that arrived
  // Start of the present silence; empty while data is arriving.
  std::optional<Clock::time_point> waitingSince_;
  Clock::duration paceWaited_{};  // time spent waiting for the network in this pace window
  std::uint64_t paceBytes_ = 0;   // bytes that arrived in it
  std::vector<char> buffer_;
  // Bytes of buffer_ before this were already handed to the reader.
  std::size_t readPos_ = 0;
  // libcurl holds a piece that OnBody refused; Read must resume the transfer before more can come.
  bool paused_ = false;
  bool redirectAnnounced_ = false;  // the response under way names a Location
  bool headerDone_ = false;         // the header of the final response is in
  // No more pumping, after success or failure alike; buffer_ may still hold unread bytes.
  bool finished_ = false;
  int status_ = 0;
  std::vector<std::string> headerLines_;  // of the response under way, then of the final one
  TInternetError error_;
};

void TInternetUrl::Transfer::Configure(const std::string& url, const std::string& agent,
                                       const std::vector<std::string>& headers,
                                       const TInternetTimeouts& timeouts) {
  // Every transfer sets the same options, so an engine needs no reset (which
  // would also drop and reallocate the receive buffer each time).
  CURL* easy = engine_->Easy();
  // The engine may have served an earlier transfer, whose error text would otherwise be reported
  // as the reason for a failure of this one.
  engine_->ClearErrorText();
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  // Keeps a proxy's reply to CONNECT away from OnHeader, which would take it for a response of the
  // server.
  curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  // Without this libcurl may use signals for time-outs, which does not go with several threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.Connect.count()));
  limits_ = timeouts;
  for (const auto& line : headers) {
    // Append returns the list's head, or null with the old list untouched. Ownership is therefore
    // let go only after success; the old pointer must not be freed, as it is part of the longer
    // list.
    curl_slist* longer = curl_slist_append(requestHeaders_.get(), line.c_str());
    if (longer == nullptr) throw std::bad_alloc();
    static_cast<void>(requestHeaders_.release());
    requestHeaders_.reset(longer);
  }
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, requestHeaders_.get());
  curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &Transfer::OnRequestReady);
  curl_easy_setopt(easy, CURLOPT_PREREQDATA, this);
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveChunk);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  // libcurl asks this at least once a second, inside a connect too.
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
}

bool TInternetUrl::Transfer::Open(const std::string& url, const std::string& agent,
                                  const std::vector<std::string>& headers,
                                  const TInternetTimeouts& timeouts) {
  Configure(url, agent, headers, timeouts);
  CURLM* multi = engine_->Multi();
  // Captures the multi handle, not this object. The callback runs on the thread that requests
  // stop, or right here if stop was requested already; curl_multi_wakeup may be called from
  // another thread.
  wake_.emplace(stop_, [multi] { curl_multi_wakeup(multi); });
  if (curl_multi_add_handle(engine_->Multi(), engine_->Easy()) != CURLM_OK) {
    Fail(TInternetFailure::Transient, "the transfer could not be started");
    return false;
  }
  added_ = true;
  while (!headerDone_ && !finished_) Pump();
  // A body-less answer may finish before its header was seen as final.
  if (!headerDone_ && error_.Failure != TInternetFailure::None) return false;
  // A failure after the final header does not fail Open: the status stands, and Read reports the
  // error once the buffer is used up.
  long status = 0;
  curl_easy_getinfo(engine_->Easy(), CURLINFO_RESPONSE_CODE, &status);
  status_ = static_cast<int>(status);
  return true;
}

// Loops until count bytes are copied or the transfer ends. If 100 bytes are asked for and the
// connection breaks after 60, this call returns true with 60, and the next returns false with 0.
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
      // Cleared before the call, because libcurl may run OnBody inside curl_easy_pause and OnBody
      // may set it again. The buffer is empty here, so the held piece is accepted whatever its
      // size.
      paused_ = false;
      curl_easy_pause(engine_->Easy(), CURLPAUSE_CONT);  // hands the held piece to OnBody
    } else if (finished_) {
      break;
    } else {
      Pump();
    }
  }
  return bytesRead > 0 || error_.Failure == TInternetFailure::None;
}

// One step of the transfer: lets libcurl do what it can without blocking, then waits only if that
// brought nothing.
void TInternetUrl::Transfer::Pump() {
  if (stop_.stop_requested()) {
    Fail(TInternetFailure::Stopped, kStopped);
    return;
  }
  const auto began = Clock::now();
  const std::uint64_t activityBefore = activity_;
  int running = 0;
  if (curl_multi_perform(engine_->Multi(), &running) != CURLM_OK) {
    Fail(TInternetFailure::Transient, "the transfer failed inside libcurl");
    return;
  }
  CollectResult();
  // Progress, a pause or the end all break the silence, so the idle limit counts from the next
  // fruitless step.
  if (finished_ || paused_ || activity_ != activityBefore) {
    waitingSince_.reset();
  } else {
    Wait();
  }
  // Skipped once finished, so a pace failure cannot replace the result or the idle stall just
  // recorded. Time before the request went out is left to the connect time-out.
  if (requestSent_ && !finished_) KeepPace(Clock::now() - began);
}

// Waits for the network, at most until the idle limit. Idle time is time
// spent waiting here, not time the reader took.
void TInternetUrl::Transfer::Wait() {
  const auto now = Clock::now();
  if (!waitingSince_) waitingSince_ = now;
  auto wait = std::chrono::milliseconds(kPollMs);
  if (requestSent_) {
    // With a 30 s limit and 29.6 s of silence, 400 ms are left and the poll below waits that long
    // instead of a full second. The cast drops fractions, so less than 1 ms left counts as a
    // stall.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(*waitingSince_ + limits_.Idle - now);
    if (left.count() <= 0) {
      Fail(TInternetFailure::Stalled, "stalled: nothing received for " + Seconds(limits_.Idle));
      return;
    }
    wait = std::min(wait, left);
  }
  // Returns early on socket activity or when wake_ fires; the next Pump then checks the stop token
  // first.
  curl_multi_poll(engine_->Multi(), nullptr, 0, static_cast<int>(wait.count()), nullptr);
}

// A trickle keeps the idle limit at bay; the pace limit ends it too.
void TInternetUrl::Transfer::KeepPace(Clock::duration spent) {
  // A zero pace or window turns this limit off.
  if (limits_.MinPace == 0 || limits_.PaceWindow.count() <= 0) return;
  paceWaited_ += spent;
  if (paceWaited_ < limits_.PaceWindow) return;
  const auto windowMs = static_cast<std::uint64_t>(limits_.PaceWindow.count());
  // Multiplied out in 64 bits to avoid a rounding division. At 1024 bytes/s over 60000 ms, 61440
  // bytes just pass and 61439 fail.
  if (paceBytes_ * 1000 < limits_.MinPace * windowMs) {
    Fail(TInternetFailure::Stalled, "stalled: " + std::to_string(paceBytes_) + " bytes in " +
                                        Seconds(limits_.PaceWindow) + ", under " +
                                        std::to_string(limits_.MinPace) + " bytes/s");
    return;
  }
  // Windows do not overlap: a fast one earns no credit for the next.
  paceWaited_ = {};
  paceBytes_ = 0;
}

void TInternetUrl::Transfer::Fail(TInternetFailure failure, std::string reason) {
  finished_ = true;
  error_ = {failure, std::move(reason)};
}

// curl_multi_perform does not tell how a transfer ended; the result comes as a message, which must
// be fetched from the queue.
void TInternetUrl::Transfer::CollectResult() {
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(engine_->Multi(), &queued)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == engine_->Easy()) {
      const CURLcode code = message->data.result;
      if (code == CURLE_OK) {
        finished_ = true;
      } else {
        const char* detail = engine_->ErrorText();
        const TInternetFailure failure = Classify(code);
        // A stop seen by OnProgress arrives as an aborted callback; it gets the same words as a
        // stop seen by Pump.
        if (failure == TInternetFailure::Stopped) {
          Fail(failure, kStopped);
        } else {
          Fail(failure, detail[0] != '\0' ? detail : curl_easy_strerror(code));
        }
      }
    }
  }
}

// Runs when a connection is ready, just before the request is sent. Counting it as activity makes
// Pump restart the silence, so connect time is not charged to the idle limit.
int TInternetUrl::Transfer::OnRequestReady(void* self, char*, char*, int, int) {
  auto& transfer = *static_cast<Transfer*>(self);
  transfer.requestSent_ = true;
  ++transfer.activity_;
  return CURL_PREREQFUNC_OK;
}

// Any value but 0 makes libcurl abort the transfer.
int TInternetUrl::Transfer::OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Transfer*>(self)->stop_.stop_requested() ? 1 : 0;
}

std::size_t TInternetUrl::Transfer::OnHeader(char* data, std::size_t, std::size_t size,
                                             void* self) {
  auto& transfer = *static_cast<Transfer*>(self);
  ++transfer.activity_;
  transfer.paceBytes_ += size;
  const std::string_view line(data, size);
  switch (ClassifyHeaderLine(line)) {
    // A new response begins, after a redirect for instance, so the lines of the one before are
    // dropped.
    case THeaderLine::StatusLine:
      transfer.redirectAnnounced_ = false;
      transfer.headerLines_.clear();
      break;
    case THeaderLine::Location:
      transfer.redirectAnnounced_ = true;
      transfer.headerLines_.emplace_back(line);
      break;
    case THeaderLine::End: {
      long status = 0;
      curl_easy_getinfo(transfer.engine_->Easy(), CURLINFO_RESPONSE_CODE, &status);
      if (IsFinalResponse(status, transfer.redirectAnnounced_)) transfer.headerDone_ = true;
      break;
    }
    case THeaderLine::Other:
      transfer.headerLines_.emplace_back(line);
      break;
  }
  // Returning any other count would make libcurl fail the transfer.
  return size;
}

std::size_t TInternetUrl::Transfer::OnBody(char* data, std::size_t, std::size_t size, void* self) {
  auto& transfer = *static_cast<Transfer*>(self);
  // The limit is 1048576 bytes: with 900000 unread, a piece of 200000 is refused. An empty buffer
  // takes any piece, or an oversized one could never get through. A refused piece is offered again
  // later, so it must not be stored or counted here.
  if (transfer.Buffered() > 0 && transfer.Buffered() + size > kMaxBuffered) {
    transfer.paused_ = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  ++transfer.activity_;
  transfer.paceBytes_ += size;
  // Body bytes prove that the header is over, even if OnHeader did not judge it final.
  transfer.headerDone_ = true;
  transfer.buffer_.insert(transfer.buffer_.end(), data, data + size);
  return size;
}

TInternet::TInternet(std::string agent, TInternetTimeouts timeouts, std::stop_token stop)
    : agent_(std::move(agent)), timeouts_(timeouts), stop_(std::move(stop)) {}

std::unique_ptr<TInternetUrl> TInternet::OpenUrl(const std::string& url,
                                                 const std::vector<std::string>& headers,
                                                 TInternetError* error) {
  auto transfer = std::make_unique<TInternetUrl::Transfer>(stop_);
  if (!transfer->Open(url, agent_, headers, timeouts_)) {
    // Copied out, because the transfer is destroyed on return. On success error is left untouched.
    if (error != nullptr) *error = transfer->Error();
    return nullptr;
  }
  return std::make_unique<TInternetUrl>(std::move(transfer));
}

std::string ServerOf(const std::string& url) {
  const std::unique_ptr<CURLU, UrlFree> parsed(curl_url());
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return {};
  const std::string scheme = UrlPart(parsed.get(), CURLUPART_SCHEME, 0);
  const std::string host = UrlPart(parsed.get(), CURLUPART_HOST, 0);
  // Fills in the scheme's own port when the address names none, so https with and without ":443"
  // give the same server.
  const std::string port = UrlPart(parsed.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (scheme.empty() || host.empty()) return {};
  return scheme + "://" + host + ":" + port;
}

TInternetUrl::TInternetUrl(std::unique_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}

// Defaulted here, where Transfer is a complete type, as unique_ptr needs to delete it.
TInternetUrl::~TInternetUrl() = default;

int TInternetUrl::Status() const { return transfer_->Status(); }

const std::vector<std::string>& TInternetUrl::HeaderLines() const {
  return transfer_->HeaderLines();
}

std::optional<std::string> TInternetUrl::Header(std::string_view name) const {
  return FindHeader(transfer_->HeaderLines(), name);
}

bool TInternetUrl::Read(void* buffer, std::size_t count, std::size_t& bytesRead) {
  return transfer_->Read(static_cast<char*>(buffer), count, bytesRead);
}

const TInternetError& TInternetUrl::Error() const { return transfer_->Error(); }

}  // namespace tarn
