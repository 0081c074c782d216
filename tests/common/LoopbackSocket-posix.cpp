/*
 * Runs loopback TCP for the test servers on plain POSIX calls. A listening socket comes from
 * BindLoopback and then Listen; data is moved by pairing a Wait call with SendSome or ReceiveSome,
 * which never block. Setup errors are thrown, while transfer errors come back as values. No state
 * is kept here, so whoever holds a socket has to pass it to CloseSocket.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "tests/common/LoopbackSocket.h"

namespace tarn::test {
namespace {

int Fd(Socket socket) { return static_cast<int>(socket); }

sockaddr_in LoopbackAddress(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

}  // namespace

Socket BindLoopback(std::uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "socket");
  // Port 0 lets the kernel pick a free port; getsockname then overwrites address with the one
  // chosen.
  sockaddr_in address = LoopbackAddress(0);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // Saved first, because close may change errno.
    const int error = errno;
    ::close(fd);
    throw std::system_error(error, std::generic_category(), "bind");
  }
  port = ntohs(address.sin_port);
  return fd;
}

void Listen(Socket socket) {
  if (::listen(Fd(socket), 64) != 0)
    throw std::system_error(errno, std::generic_category(), "listen");
}

Socket Accept(Socket listening) {
  for (;;) {
    const int fd = ::accept4(Fd(listening), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0 || errno != EINTR) return fd >= 0 ? fd : kNoSocket;
  }
}

void Knock(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  const sockaddr_in address = LoopbackAddress(port);
  static_cast<void>(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address));
  ::close(fd);
}

bool WaitReadable(Socket socket, std::chrono::milliseconds timeout) {
  pollfd entry{Fd(socket), POLLIN, 0};
  // A poll that fails gives -1 and so counts as ready too: after a signal the caller may find
  // nothing in ReceiveSome and can wait again.
  return ::poll(&entry, 1, static_cast<int>(timeout.count())) != 0;
}

bool WaitWritable(Socket socket, std::chrono::milliseconds timeout) {
  pollfd entry{Fd(socket), POLLOUT, 0};
  return ::poll(&entry, 1, static_cast<int>(timeout.count())) != 0;
}

std::ptrdiff_t SendSome(Socket socket, std::string_view data) {
  for (;;) {
    // MSG_NOSIGNAL turns a send to a closed peer into EPIPE; the default SIGPIPE would end the
    // test process.
    const ssize_t n = ::send(Fd(socket), data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0) return n;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    if (errno != EINTR) return n;
  }
}

std::optional<std::ptrdiff_t> ReceiveSome(Socket socket, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::recv(Fd(socket), buffer, size, MSG_DONTWAIT);
    if (n >= 0) return n;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return std::nullopt;
    if (errno != EINTR) return n;
  }
}

void ShutdownBoth(Socket socket) { ::shutdown(Fd(socket), SHUT_RDWR); }

void ResetOnClose(Socket socket) {
  // Linger on with zero seconds makes close drop unsent data and send RST.
  const linger abort{1, 0};
  ::setsockopt(Fd(socket), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
}

void CloseSocket(Socket socket) { ::close(Fd(socket)); }

}  // namespace tarn::test
