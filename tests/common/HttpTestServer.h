#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "tests/common/LoopbackSocket.h"

namespace tarn::test {

// How a reply goes wrong on purpose. faultAt counts the body bytes of this
// answer sent first (of the rest, when a range was asked for); an answer no
// longer than faultAt goes out whole.
enum class Fault {
  kNone,
  kResetMidBody,       // the connection is reset after faultAt bytes
  kStallMidBody,       // nothing more after faultAt bytes until the server stops
  kShortBody,          // the full length is announced, faultAt bytes sent, then closed
  kCloseWithoutReply,  // the connection is closed as soon as the request is in
  kNoReply,            // the request is never answered
  kTrickle,  // after faultAt bytes, trickleBytes per trickleEvery until the end or the stop
};

struct Reply {
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // extra, e.g. Location
  Fault fault = Fault::kNone;
  std::size_t faultAt = 0;
  std::chrono::milliseconds trickleEvery{0};
  std::size_t trickleBytes = 1;
  std::string etag;    // sent as ETag when set, and compared with If-Range (ignored without)
  bool ranges = true;  // a 200 answers "Range: bytes=N-" with 206 and the rest

  static Reply Ok(std::string body);
  static Reply Status(int status, std::string body);
  static Reply Redirect(int status, std::string location);
  static Reply Faulty(Fault fault, std::string body = {}, std::size_t faultAt = 0);
};

struct Request {
  std::string method;
  std::string target;                          // as sent, e.g. "/a/b.bz2"
  std::map<std::string, std::string> headers;  // names in lower case
  int connection = 0;                          // 1 for the first connection accepted, and so on
  std::chrono::steady_clock::time_point at;    // when it was read
};

// An HTTP/1.1 server on 127.0.0.1 with a port of its own, on threads of its
// own: files from a directory, replies from a map (which wins), 404 with an
// HTML page for anything else. Connections are kept alive. Every request is
// recorded, and every byte sent counted.
class HttpTestServer {
 public:
  HttpTestServer();
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  std::uint16_t Port() const { return port_; }
  // "http://127.0.0.1:PORT" followed by path (which starts with "/").
  std::string Url(std::string_view path) const;

  // A target "/x/y" is served from root/x/y.
  void ServeDirectory(std::filesystem::path root);
  void Set(const std::string& target, Reply reply);
  // One reply per request in turn; the last one answers every later request.
  void SetSequence(const std::string& target, std::vector<Reply> replies);

  int RequestCount(std::string_view target) const;
  std::vector<Request> Requests() const;
  int ConnectionCount() const;
  std::uint64_t BytesSent() const { return bytesSent_; }

 private:
  void AcceptLoop();
  void Serve(Socket fd, int connection);
  bool Answer(Socket fd, const Request& request);
  bool Send(Socket fd, std::string_view data);
  std::shared_ptr<const Reply> Lookup(const std::string& target);
  bool Stopping() const;
  void WaitForStop();
  bool WaitForStopFor(std::chrono::milliseconds duration);

  Socket listenFd_ = kNoSocket;
  std::uint16_t port_ = 0;
  std::thread acceptor_;

  mutable std::mutex lock_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  std::filesystem::path root_;
  std::map<std::string, std::deque<std::shared_ptr<const Reply>>> replies_;
  std::atomic<std::uint64_t> bytesSent_{0};
  std::vector<Request> requests_;
  std::vector<Socket> openFds_;
  std::vector<std::thread> connections_;
};

// A port on 127.0.0.1 held bound without listening, so connecting to it is
// refused, and no one else can take it meanwhile.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  std::uint16_t Port() const { return port_; }

 private:
  Socket fd_ = kNoSocket;
  std::uint16_t port_ = 0;
};

}  // namespace tarn::test
