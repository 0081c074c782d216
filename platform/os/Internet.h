#pragma once

// The internet client: a root handle that names the agent, URL handles opened
// from it, reads of up to a given count, and closing by destruction (the URL
// handle before its root). Built on libcurl; proxies come from the usual
// environment variables (http_proxy, https_proxy, all_proxy, no_proxy), TLS
// certificates are verified, and redirects are followed to http and https only.
// Connections stay open between handles, so that many small files share one.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

// The platform client's limits. A connection must be made within a minute.
// Once the request is out, a transfer stalls when nothing arrives for idle,
// or when less than minPace bytes per second arrive averaged over
// paceWindow (time spent waiting for the network only, not for the reader).
struct TInternetTimeouts {
  std::chrono::milliseconds Connect{60'000};
  std::chrono::milliseconds Idle{30'000};
  std::chrono::milliseconds PaceWindow{60'000};
  std::uint32_t MinPace = 1024;
};

// What root handles opened from now on take. Tests shorten them.
void SetInternetTimeouts(const TInternetTimeouts& timeouts);
TInternetTimeouts GetInternetTimeouts();

// Why a request or a body ended without success.
enum class TInternetFailure {
  None,
  Transient,  // another try may do: name or connect time-out, body cut off
  Dropped,    // the server refused or reset the connection, or closed it without a reply:
              // another try may do, and a busy server answers so
  Stalled,    // the idle or pace limit ended it, whatever had arrived
  Permanent,  // no try will do at this address: malformed, other scheme, TLS verification,
              // a redirect that may not be followed
  Stopped,    // the caller's stop token ended it
};

struct TInternetError {
  TInternetFailure Failure = TInternetFailure::None;
  std::string Reason;  // for the log: libcurl's words, or the limit that ended a stall
};

class TInternetUrl;

// The server an address names, as "scheme://host:port" (the port written out
// even when it is the scheme's default); empty when the address is malformed.
// Requests to one server share its connection limit.
std::string ServerOf(const std::string& url);

class TInternet {
 public:
  // Once stop is requested, every request of this client ends at once as
  // Stopped, inside a connect or a read alike.
  explicit TInternet(std::string agent, TInternetTimeouts timeouts = GetInternetTimeouts(),
                     std::stop_token stop = {});

  // Sends a GET with the extra header lines ("Range: bytes=10-") and waits for
  // the final response header. Null when none arrived (then error, if given,
  // says why). Any status counts as an answer: the caller examines it.
  std::unique_ptr<TInternetUrl> OpenUrl(const std::string& url,
                                        const std::vector<std::string>& headers = {},
                                        TInternetError* error = nullptr);

 private:
  std::string agent_;
  TInternetTimeouts timeouts_;
  std::stop_token stop_;
};

// The answer to one request. Not shared between threads.
class TInternetUrl {
 public:
  class Transfer;
  explicit TInternetUrl(std::unique_ptr<Transfer> transfer);
  ~TInternetUrl();
  TInternetUrl(const TInternetUrl&) = delete;
  TInternetUrl& operator=(const TInternetUrl&) = delete;

  // The final response's status and header lines (after redirects).
  int Status() const;
  const std::vector<std::string>& HeaderLines() const;
  std::optional<std::string> Header(std::string_view name) const;

  // Fills buffer with up to count bytes, fewer only at the end of the body;
  // bytesRead is 0 at the end. False once the transfer has broken off (reset,
  // stall, fewer bytes than announced): the bytes before it were delivered
  // by earlier reads, bytesRead is 0, and Error says why.
  bool Read(void* buffer, std::size_t count, std::size_t& bytesRead);
  const TInternetError& Error() const;

 private:
  std::unique_ptr<Transfer> transfer_;
};

}  // namespace tarn
