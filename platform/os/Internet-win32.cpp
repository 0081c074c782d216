// The internet client on Windows, over WinHTTP: the system's HTTP stack for
// programs without a window of their own. It takes the proxy the user set up
// for the system (or the one its automatic configuration names), the
// system's certificate store and its TLS, and keeps connections open in one
// session per agent, so that many small files share them. WinINet would
// bring the browser's cache and its dialogs, which a patcher must not touch.
#include <windows.h>
// After windows.h, which it needs.
#include <winhttp.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>

#include "platform/os/HttpHeaders.h"
#include "platform/os/Internet.h"
#include "platform/os/Text-win32.h"

namespace tarn {
namespace {

using Clock = std::chrono::steady_clock;

constexpr DWORD kMaxRedirects = 30;
constexpr std::size_t kReceiveChunk = 64 * 1024;
constexpr const char* kStopped = "stopped: the download was called off";

std::mutex gTimeoutsLock;
TInternetTimeouts gTimeouts;

struct HandleCloser {
  void operator()(void* handle) const { ::WinHttpCloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

std::string Seconds(std::chrono::milliseconds duration) {
  const auto tenths = duration.count() / 100;
  return std::to_string(tenths / 10) + (tenths % 10 != 0 ? "." + std::to_string(tenths % 10) : "") +
         " s";
}

// WinHTTP's words for its own codes, the system's for the rest.
std::string ErrorText(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      ::GetModuleHandleW(L"winhttp.dll"), code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = length != 0 && text != nullptr ? std::wstring(text, length) : L"";
  if (text != nullptr) ::LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.')) {
    message.pop_back();
  }
  const std::string number = "error " + std::to_string(code);
  return message.empty() ? number : ToUtf8(message) + " (" + number + ")";
}

// Failures that no other try at the same address can cure, and those a busy
// server gives (refused, reset, closed without a proper answer). Everything
// else (name not resolved, a time-out while connecting, a body cut off) may
// pass.
TInternetFailure Classify(DWORD code) {
  switch (code) {
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case ERROR_WINHTTP_CONNECTION_ERROR:
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
      return TInternetFailure::Dropped;
    case ERROR_WINHTTP_INVALID_URL:
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
    case ERROR_WINHTTP_REDIRECT_FAILED:
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED:
      return TInternetFailure::Permanent;
    default:
      return TInternetFailure::Transient;
  }
}

// The proxy the user set for the system, applied to a new session; the
// script of an automatic configuration is asked per address
// (AutomaticProxyFor).
struct ProxySettings {
  std::wstring configurationUrl;  // empty: no script
};

// Where the network offers its configuration script (DHCP, then DNS), or
// nothing. The answer is the same for every address, and looking costs tens
// of milliseconds each time under Wine, which keeps no cache of it: a session
// looks once, and a network without a script costs no request anything.
std::wstring DetectConfigurationUrl() {
  wchar_t* url = nullptr;
  if (!::WinHttpDetectAutoProxyConfigUrl(
          WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A, &url)) {
    return {};
  }
  std::wstring found = url != nullptr ? url : L"";
  if (url != nullptr) ::GlobalFree(url);
  return found;
}

ProxySettings ApplyUserProxy(HINTERNET session) {
  ProxySettings settings;
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
  if (!::WinHttpGetIEProxyConfigForCurrentUser(&config)) return settings;
  if (config.lpszProxy != nullptr) {
    WINHTTP_PROXY_INFO proxy{WINHTTP_ACCESS_TYPE_NAMED_PROXY, config.lpszProxy,
                             config.lpszProxyBypass};
    ::WinHttpSetOption(session, WINHTTP_OPTION_PROXY, &proxy, sizeof proxy);
  }
  if (config.lpszAutoConfigUrl != nullptr) {
    settings.configurationUrl = config.lpszAutoConfigUrl;
  } else if (config.fAutoDetect != FALSE) {
    settings.configurationUrl = DetectConfigurationUrl();
  }
  for (wchar_t* text : {config.lpszProxy, config.lpszProxyBypass, config.lpszAutoConfigUrl}) {
    if (text != nullptr) ::GlobalFree(text);
  }
  return settings;
}

// One session per agent for the life of the program: WinHTTP keeps its
// connections per session, so every transfer of the program shares them.
struct Session {
  Handle handle;
  ProxySettings proxy;
};

const Session* SessionFor(const std::string& agent) {
  static std::mutex lock;
  static std::map<std::string, Session> sessions;
  const std::lock_guard guard(lock);
  auto found = sessions.find(agent);
  if (found != sessions.end()) return &found->second;
  Handle handle(::WinHttpOpen(ToWide(agent).c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                              WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!handle) return nullptr;
  const ProxySettings proxy = ApplyUserProxy(handle.get());
  return &sessions.emplace(agent, Session{std::move(handle), proxy}).first->second;
}

void AutomaticProxyFor(const Session& session, HINTERNET request, const std::wstring& url) {
  if (session.proxy.configurationUrl.empty()) return;
  WINHTTP_AUTOPROXY_OPTIONS options{};
  options.dwFlags = WINHTTP_AUTOPROXY_CONFIG_URL;
  options.lpszAutoConfigUrl = session.proxy.configurationUrl.c_str();
  options.fAutoLogonIfChallenged = TRUE;
  WINHTTP_PROXY_INFO proxy{};
  if (::WinHttpGetProxyForUrl(session.handle.get(), url.c_str(), &options, &proxy)) {
    ::WinHttpSetOption(request, WINHTTP_OPTION_PROXY, &proxy, sizeof proxy);
  }
  for (wchar_t* text : {proxy.lpszProxy, proxy.lpszProxyBypass}) {
    if (text != nullptr) ::GlobalFree(text);
  }
}

// The address taken apart; false when it is no http or https address.
struct Address {
  std::wstring host, path, user, password;
  INTERNET_PORT port = 0;
  bool secure = false;
};

bool Parse(const std::wstring& url, Address& address, std::string& why) {
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength =
      parts.dwUserNameLength = parts.dwPasswordLength = DWORD(-1);
  if (!::WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts)) {
    why = "malformed address: " + ErrorText(::GetLastError());
    return false;
  }
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) {
    why = "unsupported scheme: only http and https addresses are fetched";
    return false;
  }
  const auto piece = [](const wchar_t* text, DWORD length) {
    return text != nullptr ? std::wstring(text, length) : std::wstring();
  };
  address.host = piece(parts.lpszHostName, parts.dwHostNameLength);
  address.path = piece(parts.lpszUrlPath, parts.dwUrlPathLength) +
                 piece(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (address.path.empty()) address.path = L"/";
  address.user = piece(parts.lpszUserName, parts.dwUserNameLength);
  address.password = piece(parts.lpszPassword, parts.dwPasswordLength);
  address.port = parts.nPort;
  address.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  if (address.host.empty()) {
    why = "malformed address: no host";
    return false;
  }
  return true;
}

bool IsRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Where a Location value leads from url: itself when absolute, else read
// against url's origin or folder.
std::wstring Resolve(const std::wstring& url, const std::wstring& location) {
  const auto scheme = location.find(L"://");
  if (scheme != std::wstring::npos && location.find_first_of(L"/?#") > scheme) return location;
  const auto authority = url.find(L"://") + 3;
  if (location.starts_with(L"//")) return url.substr(0, authority - 2) + location;
  const auto pathStart = std::min(url.find_first_of(L"/?#", authority), url.size());
  if (location.starts_with(L"/")) return url.substr(0, pathStart) + location;
  const auto pathEnd = std::min(url.find_first_of(L"?#", pathStart), url.size());
  const auto folderEnd = url.rfind(L'/', pathEnd);
  return (folderEnd == std::wstring::npos || folderEnd < pathStart ? url.substr(0, pathStart) + L"/"
                                                                   : url.substr(0, folderEnd + 1)) +
         location;
}

}  // namespace

void SetInternetTimeouts(const TInternetTimeouts& timeouts) {
  const std::lock_guard guard(gTimeoutsLock);
  gTimeouts = timeouts;
}

TInternetTimeouts GetInternetTimeouts() {
  const std::lock_guard guard(gTimeoutsLock);
  return gTimeouts;
}

// One GET. WinHTTP waits for the network itself, each wait bounded by the
// idle limit; the pace over a window is checked here from the time spent in
// those waits. A stop closes the request handle, which is how a synchronous
// WinHTTP call is called off from another thread.
class TInternetUrl::Transfer {
 public:
  explicit Transfer(std::stop_token stop) : stop_(std::move(stop)) {}
  ~Transfer() {
    wake_.reset();  // waits for a stop under way; none may follow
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
  bool Request(const Address& address, const std::vector<std::string>& headers);
  void Configure(HINTERNET request, const Address& address);
  void CollectHeader();
  bool Refill();
  bool KeepPace(Clock::duration spent, std::size_t bytes);
  bool Fail(TInternetFailure failure, std::string reason);
  bool FailWith(DWORD code, bool waitingForData);
  std::size_t Buffered() const { return buffer_.size() - readPos_; }
  HINTERNET CurrentRequest();
  void SetRequest(HINTERNET request);
  void CallOff();

  const Session* session_ = nullptr;
  std::stop_token stop_;
  std::optional<std::stop_callback<std::function<void()>>> wake_;
  std::mutex requestLock_;  // request_ is closed by a stop from another thread
  Handle connection_;
  Handle request_;
  TInternetTimeouts limits_;
  std::wstring url_;
  Clock::duration paceWaited_{};
  std::uint64_t paceBytes_ = 0;
  std::vector<char> buffer_;
  std::size_t readPos_ = 0;
  std::uint64_t received_ = 0;
  std::optional<std::uint64_t> announced_;  // Content-Length
  bool finished_ = false;
  int status_ = 0;
  std::vector<std::string> headerLines_;
  TInternetError error_;
};

bool TInternetUrl::Transfer::Open(const std::string& url, const std::string& agent,
                                  const std::vector<std::string>& headers,
                                  const TInternetTimeouts& timeouts) {
  limits_ = timeouts;
  wake_.emplace(stop_, [this] { CallOff(); });
  if (stop_.stop_requested()) return Fail(TInternetFailure::Stopped, kStopped);
  session_ = SessionFor(agent);
  if (session_ == nullptr) return FailWith(::GetLastError(), false);
  url_ = ToWide(url);
  for (DWORD hop = 0;; ++hop) {
    Address address;
    std::string why;
    if (!Parse(url_, address, why)) {
      return Fail(TInternetFailure::Permanent, hop == 0 ? why : "redirect not followed: " + why);
    }
    connection_.reset(
        ::WinHttpConnect(session_->handle.get(), address.host.c_str(), address.port, 0));
    if (!connection_) return FailWith(::GetLastError(), false);
    if (!Request(address, headers)) return false;
    const auto location = FindHeader(headerLines_, "Location");
    if (!IsRedirect(status_) || !location) return true;
    if (hop == kMaxRedirects) {
      return Fail(TInternetFailure::Permanent,
                  "more than " + std::to_string(kMaxRedirects) + " redirects");
    }
    url_ = Resolve(url_, ToWide(*location));
    headerLines_.clear();
    SetRequest(nullptr);
  }
}

HINTERNET TInternetUrl::Transfer::CurrentRequest() {
  const std::lock_guard guard(requestLock_);
  return request_.get();
}

// A request opened once a stop came is closed at once.
void TInternetUrl::Transfer::SetRequest(HINTERNET request) {
  const std::lock_guard guard(requestLock_);
  request_.reset(request);
  if (stop_.stop_requested()) request_.reset();
}

void TInternetUrl::Transfer::CallOff() {
  const std::lock_guard guard(requestLock_);
  request_.reset();
}

bool TInternetUrl::Transfer::Request(const Address& address,
                                     const std::vector<std::string>& headers) {
  // The path is sent as given: the caller has percent-encoded it already.
  const DWORD flags = WINHTTP_FLAG_ESCAPE_DISABLE | WINHTTP_FLAG_ESCAPE_DISABLE_QUERY |
                      (address.secure ? WINHTTP_FLAG_SECURE : 0);
  SetRequest(::WinHttpOpenRequest(connection_.get(), L"GET", address.path.c_str(), nullptr,
                                  WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags));
  const HINTERNET request = CurrentRequest();
  if (request == nullptr) return FailWith(::GetLastError(), false);
  Configure(request, address);
  std::wstring extra;
  for (const auto& line : headers) extra += ToWide(line) + L"\r\n";
  if (!extra.empty() &&
      !::WinHttpAddRequestHeaders(request, extra.c_str(), static_cast<DWORD>(extra.size()),
                                  WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE)) {
    return FailWith(::GetLastError(), false);
  }
  if (!::WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0,
                            0, 0)) {
    return FailWith(::GetLastError(), false);
  }
  const auto began = Clock::now();
  if (!::WinHttpReceiveResponse(request, nullptr)) return FailWith(::GetLastError(), true);
  CollectHeader();
  KeepPace(Clock::now() - began, 0);
  return true;
}

void TInternetUrl::Transfer::Configure(HINTERNET request, const Address& address) {
  const auto connect = static_cast<int>(limits_.Connect.count());
  const auto idle = static_cast<int>(limits_.Idle.count());
  ::WinHttpSetTimeouts(request, connect, connect, idle, idle);
  // The wait for the answer's header has a limit of its own.
  DWORD header = static_cast<DWORD>(idle);
  ::WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &header, sizeof header);
  // Redirects are followed here, where their scheme is checked.
  DWORD features = WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_REDIRECTS;
  ::WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &features, sizeof features);
  if (!address.user.empty()) {
    ::WinHttpSetCredentials(request, WINHTTP_AUTH_TARGET_SERVER, WINHTTP_AUTH_SCHEME_BASIC,
                            address.user.c_str(), address.password.c_str(), nullptr);
  }
  AutomaticProxyFor(*session_, request, url_);
}

// The final answer's status and header lines, each "Name: value\r\n".
void TInternetUrl::Transfer::CollectHeader() {
  const HINTERNET request = CurrentRequest();
  DWORD status = 0, size = sizeof status;
  ::WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                        WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
  status_ = static_cast<int>(status);
  size = 0;
  ::WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                        nullptr, &size, WINHTTP_NO_HEADER_INDEX);
  std::wstring raw(size / sizeof(wchar_t), L'\0');
  if (!::WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                             raw.data(), &size, WINHTTP_NO_HEADER_INDEX)) {
    raw.clear();
  }
  raw.resize(size / sizeof(wchar_t));
  const std::string text = ToUtf8(raw);
  // The first line is the status line; a blank one ends the header.
  std::size_t start = text.find("\r\n");
  while (start != std::string::npos && start + 2 < text.size()) {
    start += 2;
    const std::size_t end = text.find("\r\n", start);
    const std::string line =
        text.substr(start, end == std::string::npos ? std::string::npos : end + 2 - start);
    if (line == "\r\n") break;
    headerLines_.push_back(line);
    start = end;
  }
  announced_ = ParseContentLength(FindHeader(headerLines_, "Content-Length").value_or(""));
}

bool TInternetUrl::Transfer::Read(char* out, std::size_t count, std::size_t& bytesRead) {
  bytesRead = 0;
  while (bytesRead < count) {
    if (Buffered() > 0) {
      const std::size_t n = std::min(count - bytesRead, Buffered());
      std::copy_n(buffer_.data() + readPos_, n, out + bytesRead);
      readPos_ += n;
      bytesRead += n;
      continue;
    }
    if (finished_ || !Refill()) break;
  }
  return bytesRead > 0 || error_.Failure == TInternetFailure::None;
}

// The next piece of the body into the buffer; false at its end or on failure.
bool TInternetUrl::Transfer::Refill() {
  buffer_.clear();
  readPos_ = 0;
  if (stop_.stop_requested()) return Fail(TInternetFailure::Stopped, kStopped);
  const HINTERNET request = CurrentRequest();
  const auto began = Clock::now();
  DWORD available = 0;
  if (!::WinHttpQueryDataAvailable(request, &available)) {
    return FailWith(::GetLastError(), true);
  }
  if (available == 0) {
    finished_ = true;
    if (announced_ && received_ < *announced_) {
      return Fail(TInternetFailure::Transient, "the body broke off after " +
                                                   std::to_string(received_) + " of " +
                                                   std::to_string(*announced_) + " bytes");
    }
    return false;
  }
  buffer_.resize(std::min<std::size_t>(available, kReceiveChunk));
  DWORD got = 0;
  if (!::WinHttpReadData(request, buffer_.data(), static_cast<DWORD>(buffer_.size()), &got)) {
    buffer_.clear();
    return FailWith(::GetLastError(), true);
  }
  buffer_.resize(got);
  received_ += got;
  return KeepPace(Clock::now() - began, got);
}

// A trickle keeps the idle limit at bay; the pace limit ends it too.
bool TInternetUrl::Transfer::KeepPace(Clock::duration spent, std::size_t bytes) {
  paceBytes_ += bytes;
  if (limits_.MinPace == 0 || limits_.PaceWindow.count() <= 0) return true;
  paceWaited_ += spent;
  if (paceWaited_ < limits_.PaceWindow) return true;
  const auto windowMs = static_cast<std::uint64_t>(limits_.PaceWindow.count());
  if (paceBytes_ * 1000 < limits_.MinPace * windowMs) {
    buffer_.clear();
    readPos_ = 0;
    return Fail(TInternetFailure::Stalled, "stalled: " + std::to_string(paceBytes_) + " bytes in " +
                                               Seconds(limits_.PaceWindow) + ", under " +
                                               std::to_string(limits_.MinPace) + " bytes/s");
  }
  paceWaited_ = {};
  paceBytes_ = 0;
  return true;
}

bool TInternetUrl::Transfer::Fail(TInternetFailure failure, std::string reason) {
  finished_ = true;
  error_ = {failure, std::move(reason)};
  return false;
}

bool TInternetUrl::Transfer::FailWith(DWORD code, bool waitingForData) {
  // A call cut short by a stop fails with whatever the closed handle gave.
  if (stop_.stop_requested()) return Fail(TInternetFailure::Stopped, kStopped);
  // Once the request is out, a time-out is the idle limit running out.
  if ((code == ERROR_WINHTTP_TIMEOUT || code == WSAETIMEDOUT) && waitingForData) {
    return Fail(TInternetFailure::Stalled,
                "stalled: nothing received for " + Seconds(limits_.Idle));
  }
  return Fail(Classify(code), ErrorText(code));
}

TInternet::TInternet(std::string agent, TInternetTimeouts timeouts, std::stop_token stop)
    : agent_(std::move(agent)), timeouts_(timeouts), stop_(std::move(stop)) {}

std::unique_ptr<TInternetUrl> TInternet::OpenUrl(const std::string& url,
                                                 const std::vector<std::string>& headers,
                                                 TInternetError* error) {
  auto transfer = std::make_unique<TInternetUrl::Transfer>(stop_);
  if (!transfer->Open(url, agent_, headers, timeouts_)) {
    if (error != nullptr) *error = transfer->Error();
    return nullptr;
  }
  return std::make_unique<TInternetUrl>(std::move(transfer));
}

std::string ServerOf(const std::string& url) {
  const std::wstring wide = ToWide(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwSchemeLength = parts.dwHostNameLength = DWORD(-1);
  if (!::WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts) ||
      parts.lpszScheme == nullptr || parts.lpszHostName == nullptr || parts.dwHostNameLength == 0) {
    return {};
  }
  std::string scheme = ToUtf8(std::wstring(parts.lpszScheme, parts.dwSchemeLength));
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string host = ToUtf8(std::wstring(parts.lpszHostName, parts.dwHostNameLength));
  // An IPv6 address keeps its brackets, as in the address.
  if (host.find(':') != std::string::npos && !host.starts_with("[")) host = "[" + host + "]";
  return scheme + "://" + host + ":" + std::to_string(parts.nPort);
}

TInternetUrl::TInternetUrl(std::unique_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}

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
