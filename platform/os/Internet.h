#pragma once

// The internet client: a root handle that names the agent, URL handles opened
// from it, reads of up to a given count, and closing by destruction (the URL
// handle before its root). Built on libcurl; proxies come from the usual
// environment variables (http_proxy, https_proxy, all_proxy, no_proxy), TLS
// certificates are verified, and redirects are followed to http and https only.
// Connections stay open between handles, so that many small files share one.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace tarn {

// The platform client's defaults: a connection must be made within a minute,
// and a transfer that receives nothing for 30 seconds is given up.
struct TInternetTimeouts {
  std::chrono::milliseconds connect{60'000};
  std::chrono::milliseconds idle{30'000};
};

// What root handles opened from now on take. Tests shorten them.
void SetInternetTimeouts(const TInternetTimeouts& timeouts);
TInternetTimeouts GetInternetTimeouts();

class TInternetUrl;

class TInternet {
 public:
  explicit TInternet(std::string agent, TInternetTimeouts timeouts = GetInternetTimeouts());

  // Sends a plain GET and waits for the response header. Null when none
  // arrived: bad address, name not resolved, refused, time-out, TLS failure,
  // or a redirect that may not be followed. The status is not examined.
  std::unique_ptr<TInternetUrl> OpenUrl(const std::string& url);

 private:
  std::string agent_;
  TInternetTimeouts timeouts_;
};

// The body of one response. Not shared between threads.
class TInternetUrl {
 public:
  class Transfer;
  explicit TInternetUrl(std::unique_ptr<Transfer> transfer);
  ~TInternetUrl();
  TInternetUrl(const TInternetUrl&) = delete;
  TInternetUrl& operator=(const TInternetUrl&) = delete;

  // Fills buffer with up to count bytes, fewer only at the end of the body;
  // bytesRead is 0 at the end. False once the transfer has broken off (reset,
  // time-out, fewer bytes than announced): the bytes before it were delivered
  // by earlier reads, and bytesRead is 0.
  bool Read(void* buffer, std::size_t count, std::size_t& bytesRead);

 private:
  std::unique_ptr<Transfer> transfer_;
};

}  // namespace tarn
