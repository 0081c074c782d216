#include "tests/common/HttpTestServer.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace tarn::test {
namespace {

// The longest an idle connection takes to notice the stop by itself.
constexpr std::chrono::milliseconds kStopCheck{50};

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The carriage return is trimmed at the end because getline splits at the line feed only: "
// close\r" becomes "close".
std::string Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return std::string(text.substr(first, last - first + 1));
}

// Takes the head without its closing blank line. Header names are lowered, so lookups must use
// lower case; of a repeated header the last value stays. The target is kept as sent, still
// percent-encoded.
Request ParseRequest(const std::string& head, int connection) {
  Request request;
  request.connection = connection;
  std::istringstream lines(head);
  std::string line;
  std::getline(lines, line);
  std::istringstream requestLine(line);
  requestLine >> request.method >> request.target;
  while (std::getline(lines, line)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    request.headers[Lower(line.substr(0, colon))] = Trim(std::string_view(line).substr(colon + 1));
  }
  return request;
}

// "a%20b" becomes "a b"; a percent sign without two hex digits after it, as in "100%", stays as it
// is.
std::string PercentDecoded(std::string_view text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto hex = [&](std::size_t at) {
      return at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at]));
    };
    if (text[i] == '%' && hex(i + 1) && hex(i + 2)) {
      decoded += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

const char* ReasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 206:
      return "Partial Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    case 416:
      return "Range Not Satisfiable";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

Reply NotFound() {
  Reply reply = Reply::Status(
      404, "<html><head><title>404 Not Found</title></head><body>Not Found</body></html>\n");
  reply.headers = {{"Content-Type", "text/html"}};
  return reply;
}

// What goes out for one request: the reply, or the part of it a range asks for.
struct Outgoing {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  // A view into the reply's body: the Reply must outlive it.
  std::string_view body;
};

// The first byte of "bytes=N-" or "bytes=N-M" (the end is not honoured).
std::optional<std::size_t> RangeStart(const Request& request) {
  const auto range = request.headers.find("range");
  if (range == request.headers.end() || !range->second.starts_with("bytes=")) return std::nullopt;
  const std::string bytes = range->second.substr(6);
  // A suffix range such as "bytes=-500" has no first byte, so it counts as no range and the whole
  // body goes out.
  if (bytes.empty() || !std::isdigit(static_cast<unsigned char>(bytes[0]))) return std::nullopt;
  return static_cast<std::size_t>(std::stoull(bytes));
}

// Cuts a 200 reply to the range asked for, if the reply allows ranges. With a body of 1000 bytes,
// "bytes=400-" gives status 206, "bytes 400-999/1000" and the last 600 bytes.
Outgoing Shape(const Reply& reply, const Request& request) {
  Outgoing answer{reply.status, reply.headers, reply.body};
  if (!reply.etag.empty()) answer.headers.emplace_back("ETag", reply.etag);
  const auto start = RangeStart(request);
  if (!reply.ranges || reply.status != 200 || !start) return answer;
  // An If-Range that differs from the reply's ETag means the client holds a part of other content,
  // so it gets the whole body with 200.
  const auto ifRange = request.headers.find("if-range");
  // Without an ETag of its own the reply stands for a server that ignores If-Range.
  if (ifRange != request.headers.end() && !reply.etag.empty() && ifRange->second != reply.etag) {
    return answer;
  }
  const std::string size = std::to_string(reply.body.size());
  // A start equal to the size is past the last byte too: for 1000 bytes, 999 is the last valid
  // start.
  if (*start >= reply.body.size()) {
    answer.status = 416;
    answer.headers.emplace_back("Content-Range", "bytes */" + size);
    answer.body = {};
    return answer;
  }
  answer.status = 206;
  answer.headers.emplace_back(
      "Content-Range",
      "bytes " + std::to_string(*start) + "-" + std::to_string(reply.body.size() - 1) + "/" + size);
  answer.body.remove_prefix(*start);
  return answer;
}

// Without a length the client can tell the end of the body only by the close, so Answer then ends
// the connection.
std::string Head(const Outgoing& answer, bool lengthSent) {
  std::string head =
      "HTTP/1.1 " + std::to_string(answer.status) + " " + ReasonPhrase(answer.status) + "\r\n";
  if (lengthSent) {
    head += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
  } else {
    head += "Connection: close\r\n";
  }
  for (const auto& [name, value] : answer.headers) {
    head.append(name).append(": ").append(value).append("\r\n");
  }
  return head + "\r\n";
}

}  // namespace

Reply Reply::Ok(std::string body) { return Status(200, std::move(body)); }

Reply Reply::Status(int status, std::string body) {
  Reply reply;
  reply.status = status;
  reply.body = std::move(body);
  return reply;
}

Reply Reply::Redirect(int status, std::string location) {
  Reply reply = Status(status, {});
  reply.headers = {{"Location", std::move(location)}};
  return reply;
}

Reply Reply::Faulty(Fault fault, std::string body, std::size_t faultAt) {
  Reply reply = Ok(std::move(body));
  reply.fault = fault;
  reply.faultAt = faultAt;
  return reply;
}

HttpTestServer::HttpTestServer() {
  listenFd_ = BindLoopback(port_);
  // Listening before the thread starts lets a client connect as soon as the constructor returns.
  Listen(listenFd_);
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

HttpTestServer::~HttpTestServer() {
  {
    // The flag changes under the lock, so a thread about to wait cannot miss the notification. The
    // lock must be free again before the joins, because the threads need it to finish.
    std::lock_guard guard(lock_);
    stopping_ = true;
    for (const Socket fd : openFds_) ShutdownBoth(fd);
  }
  stopped_.notify_all();
  Knock(port_);  // the acceptor sees the stop once this connection is in
  acceptor_.join();
  // Only once the acceptor is joined can no thread be added to connections_ during this loop.
  for (auto& connection : connections_) connection.join();
  CloseSocket(listenFd_);
}

std::string HttpTestServer::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void HttpTestServer::ServeDirectory(std::filesystem::path root) {
  std::lock_guard guard(lock_);
  root_ = std::move(root);
}

void HttpTestServer::Set(const std::string& target, Reply reply) {
  SetSequence(target, {std::move(reply)});
}

void HttpTestServer::SetSequence(const std::string& target, std::vector<Reply> replies) {
  std::deque<std::shared_ptr<const Reply>> queue;
  // Shared ownership lets a connection go on sending a reply that has meanwhile left the queue or
  // been replaced.
  for (auto& reply : replies) queue.push_back(std::make_shared<const Reply>(std::move(reply)));
  std::lock_guard guard(lock_);
  replies_[target] = std::move(queue);
}

int HttpTestServer::RequestCount(std::string_view target) const {
  std::lock_guard guard(lock_);
  return static_cast<int>(std::count_if(requests_.begin(), requests_.end(),
                                        [&](const Request& r) { return r.target == target; }));
}

std::vector<Request> HttpTestServer::Requests() const {
  std::lock_guard guard(lock_);
  return requests_;
}

int HttpTestServer::ConnectionCount() const {
  std::lock_guard guard(lock_);
  return static_cast<int>(connections_.size());
}

void HttpTestServer::AcceptLoop() {
  for (;;) {
    // Accepting blocks, so it happens outside the lock; the stop flag is read after it, which is
    // why the destructor has to connect once.
    const Socket fd = Accept(listenFd_);
    std::lock_guard guard(lock_);
    if (stopping_) {
      if (fd != kNoSocket) CloseSocket(fd);
      return;
    }
    if (fd == kNoSocket) continue;
    openFds_.push_back(fd);
    // Connections are numbered from 1 in the order they are accepted.
    const int connection = static_cast<int>(connections_.size()) + 1;
    connections_.emplace_back([this, fd, connection] { Serve(fd, connection); });
  }
}

void HttpTestServer::Serve(Socket fd, int connection) {
  std::string pending;
  char chunk[8192];
  for (bool open = true; open;) {
    std::size_t end;
    while (open && (end = pending.find("\r\n\r\n")) == std::string::npos) {
      // Waiting in short steps: a blocked receive does not see the stop on
      // every system (Wine's sockets ignore a shutdown from another thread).
      if (!WaitReadable(fd, kStopCheck)) {
        open = !Stopping();
        continue;
      }
      const auto n = ReceiveSome(fd, chunk, sizeof chunk);
      if (!n) {
        open = !Stopping();  // readable, yet nothing came
      } else if (*n <= 0) {
        open = false;
      } else {
        pending.append(chunk, static_cast<std::size_t>(*n));
      }
    }
    if (!open) break;
    Request request = ParseRequest(pending.substr(0, end), connection);
    request.at = std::chrono::steady_clock::now();
    pending.erase(0, end + 4);
    {
      std::lock_guard guard(lock_);
      requests_.push_back(request);
    }
    const auto header = request.headers.find("connection");
    const bool closeAsked = header != request.headers.end() && Lower(header->second) == "close";
    if (const auto busy = Enter()) {
      open = *busy == Busy::kStatus503 && Send(fd, Head({503, {}, {}}, true));
      continue;
    }
    open = Answer(fd, request) && !closeAsked;
    Leave();
  }
  std::lock_guard guard(lock_);
  openFds_.erase(std::find(openFds_.begin(), openFds_.end(), fd));
  CloseSocket(fd);
}

// Sending in short steps too: a client that neither reads nor closes must
// not keep the server from stopping.
bool HttpTestServer::Send(Socket fd, std::string_view data) {
  while (!data.empty()) {
    if (!WaitWritable(fd, kStopCheck)) {
      if (Stopping()) return false;
      continue;
    }
    const std::ptrdiff_t n = SendSome(fd, data);
    if (n < 0 || (n == 0 && Stopping())) return false;
    bytesSent_ += static_cast<std::uint64_t>(n);
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void HttpTestServer::LimitRequestsInFlight(std::size_t limit, Busy how) {
  std::lock_guard guard(lock_);
  limit_ = limit;
  busy_ = how;
}

std::size_t HttpTestServer::MostInFlight() const {
  std::lock_guard guard(lock_);
  return mostInFlight_;
}

// A request begins to be answered, unless the limit turns it away.
std::optional<Busy> HttpTestServer::Enter() {
  std::lock_guard guard(lock_);
  // With a limit of 2, a third request arriving while two are being answered is turned away and
  // leaves the peak at 2.
  if (limit_ && inFlight_ >= *limit_) {
    ++turnedAway_;
    return busy_;
  }
  mostInFlight_ = std::max(mostInFlight_, ++inFlight_);
  return std::nullopt;
}

void HttpTestServer::Leave() {
  std::lock_guard guard(lock_);
  --inFlight_;
}

// Returns whether the connection can carry another request: false after a failed send, a stop, a
// reply without a length, or a fault that ends the connection.
bool HttpTestServer::Answer(Socket fd, const Request& request) {
  const auto reply = Lookup(request.target);
  if (reply->delay.count() > 0 && WaitForStopFor(reply->delay)) return false;
  const Outgoing answer = Shape(*reply, request);
  const std::string head = Head(answer, reply->lengthSent);
  // A reply to HEAD still announces the full length, but sends no body.
  const std::string_view body = request.method != "HEAD" ? answer.body : std::string_view();
  // A fault inside the body needs a body longer than faultAt. With faultAt 100, a resumed request
  // with 80 bytes left is answered in full; the two faults that send nothing apply to any length.
  const Fault fault = body.size() > reply->faultAt || reply->fault == Fault::kCloseWithoutReply ||
                              reply->fault == Fault::kNoReply
                          ? reply->fault
                          : Fault::kNone;
  switch (fault) {
    case Fault::kNone:
      return Send(fd, head) && Send(fd, body) && reply->lengthSent;
    case Fault::kCloseWithoutReply:
      return false;
    case Fault::kNoReply:
      WaitForStop();
      return false;
    case Fault::kResetMidBody: {
      if (Send(fd, head)) Send(fd, body.substr(0, reply->faultAt));
      // Only prepares the reset; the socket is closed when Serve ends.
      ResetOnClose(fd);
      return false;
    }
    case Fault::kStallMidBody:
      // The head goes out for the whole body, so the client keeps waiting for the rest while the
      // connection stays open.
      if (Send(fd, head)) Send(fd, body.substr(0, reply->faultAt));
      WaitForStop();
      return false;
    case Fault::kShortBody:
      if (Send(fd, head)) Send(fd, body.substr(0, reply->faultAt));
      return false;
    case Fault::kTrickle: {
      if (!Send(fd, head) || !Send(fd, body.substr(0, reply->faultAt))) return false;
      // At least one byte, or the loop would never advance.
      const std::size_t piece = std::max<std::size_t>(reply->trickleBytes, 1);
      // A body of 10 bytes with faultAt 4 and pieces of 3 goes out as 4, 3 and 3, with a pause
      // before each piece.
      for (std::size_t at = reply->faultAt; at < body.size(); at += piece) {
        if (WaitForStopFor(reply->trickleEvery) || !Send(fd, body.substr(at, piece))) return false;
      }
      return reply->lengthSent;
    }
  }
  return false;
}

// Scripted replies come before files. A target's replies are used up in order and the last one
// repeats: after A, B the third request gets B again.
std::shared_ptr<const Reply> HttpTestServer::Lookup(const std::string& target) {
  std::filesystem::path root;
  {
    std::lock_guard guard(lock_);
    if (const auto found = replies_.find(target);
        found != replies_.end() && !found->second.empty()) {
      auto& queue = found->second;
      auto reply = queue.front();
      if (queue.size() > 1) queue.pop_front();
      return reply;
    }
    root = root_;
  }
  // The leading slash has to go, since joining an absolute path would replace the root.
  // Normalising moves any ".." that is left to the front, so testing the first part is enough:
  // "/a/../../x" becomes "../x" and is not found.
  const std::filesystem::path relative =
      std::filesystem::path(PercentDecoded(target)).relative_path().lexically_normal();
  if (root.empty() || relative.empty() || *relative.begin() == "..") {
    return std::make_shared<const Reply>(NotFound());
  }
  std::error_code error;
  if (!std::filesystem::is_regular_file(root / relative, error)) {
    return std::make_shared<const Reply>(NotFound());
  }
  // Read anew for each request and outside the lock, so a changed file shows at once and other
  // connections are not held up.
  std::ifstream file(root / relative, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return std::make_shared<const Reply>(Reply::Ok(content.str()));
}

bool HttpTestServer::Stopping() const {
  std::lock_guard guard(lock_);
  return stopping_;
}

void HttpTestServer::WaitForStop() {
  std::unique_lock guard(lock_);
  stopped_.wait(guard, [this] { return stopping_; });
}

// True if the stop came, false if the whole duration passed; callers give up on true.
bool HttpTestServer::WaitForStopFor(std::chrono::milliseconds duration) {
  std::unique_lock guard(lock_);
  return stopped_.wait_for(guard, duration, [this] { return stopping_; });
}

// Bound but never listening: connections are refused, while the port number stays taken for the
// object's life.
RefusingPort::RefusingPort() : fd_(BindLoopback(port_)) {}

RefusingPort::~RefusingPort() { CloseSocket(fd_); }

// With a backlog of 0 the queue holds one connection; two more fill it, and
// the handshake of every later one is dropped.

}  // namespace tarn::test
