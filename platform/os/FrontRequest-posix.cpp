/*
 * Lets a second process ask the running one to come to the front, over a Unix socket at an agreed
 * path. The connection itself is the request: no bytes are sent. The listener's constructor binds
 * the path, Take collects waiting connections, and the destructor removes the path again.
 */
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/os/Errors.h"
#include "platform/os/FileDescriptor.h"
#include "platform/os/FrontRequest.h"

namespace tarn {
namespace {

std::optional<sockaddr_un> SocketAddress(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& native = path.native();
  // The path needs room for its terminating zero, so one that exactly fills sun_path is refused as
  // well.
  if (native.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, native.c_str(), native.size() + 1);
  return address;
}

sockaddr* Generic(sockaddr_un& address) { return reinterpret_cast<sockaddr*>(&address); }

EInOutError SocketError(const std::filesystem::path& path, int error) {
  return EInOutError(error, "Cannot listen at " + path.string() + ": " + SysErrorMessage(error));
}

}  // namespace

TFrontRequests::TFrontRequests(const std::filesystem::path& path) : path_(path) {
  auto address = SocketAddress(path);
  if (!address) throw SocketError(path, ENAMETOOLONG);
  // Non-blocking, so that accept4 in Take returns at once when nobody is waiting.
  TFileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (socket.Get() < 0) throw SocketError(path, errno);
  ::unlink(path.c_str());
  // bind fails on an existing name, which is why a leftover socket file is unlinked first.
  if (::bind(socket.Get(), Generic(*address), sizeof *address) != 0 ||
      ::listen(socket.Get(), SOMAXCONN) != 0) {
    throw SocketError(path, errno);
  }
  fd_ = socket.Release();
}

TFrontRequests::~TFrontRequests() {
  ::close(fd_);
  ::unlink(path_.c_str());
}

int TFrontRequests::Take() {
  int count = 0;
  for (;;) {
    const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      // An interrupted call or a client that has already gone says nothing about the rest of the
      // queue. Other errors, including the usual EAGAIN of an empty queue, end the count.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return count;
    }
    ::close(client);
    ++count;
  }
}

bool AskToComeToFront(const std::filesystem::path& path) {
  auto address = SocketAddress(path);
  if (!address) return false;
  const TFileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (socket.Get() < 0) return false;
  int result = 0;
  while ((result = ::connect(socket.Get(), Generic(*address), sizeof *address)) != 0 &&
         errno == EINTR) {
  }
  // True means the connection was queued at the listener, not that Take has already seen it.
  return result == 0;
}

}  // namespace tarn
