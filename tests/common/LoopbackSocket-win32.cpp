/*
 * Gives the same socket operations on Winsock, which needs starting first: BindLoopback does that,
 * so it has to come before the other calls here. Winsock reports errors through WSAGetLastError
 * rather than errno, and they are thrown under system_category, where those codes have their
 * messages. Waiting is done with select, and the two transfer functions go through WithoutWaiting,
 * which switches the socket's mode around a single send or recv.
 */
#include <winsock2.h>

#include <algorithm>
#include <climits>
#include <system_error>
#include <utility>

#include "tests/common/LoopbackSocket.h"

namespace tarn::test {
namespace {

SOCKET Native(Socket socket) { return static_cast<SOCKET>(socket); }

void StartWinsock() {
  // A static local is initialised once even when threads race, and the result is kept: after a
  // failed start every later call throws as well.
  static const bool started = [] {
    WSADATA data{};
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) throw std::system_error(::WSAGetLastError(), std::system_category(), "WSAStartup");
}

sockaddr_in LoopbackAddress(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

// Winsock takes lengths as int, so a larger one is cut to INT_MAX: 3,000,000,000 bytes become
// 2,147,483,647, and the caller sees a partial transfer.
int Size(std::size_t size) { return static_cast<int>(std::min<std::size_t>(size, INT_MAX)); }

}  // namespace

Socket BindLoopback(std::uint16_t& port) {
  StartWinsock();
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET)
    throw std::system_error(::WSAGetLastError(), std::system_category(), "socket");
  sockaddr_in address = LoopbackAddress(0);
  int length = sizeof address;
  if (::bind(s, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // Read before closesocket, which may replace the thread's last error.
    const int error = ::WSAGetLastError();
    ::closesocket(s);
    throw std::system_error(error, std::system_category(), "bind");
  }
  port = ntohs(address.sin_port);
  return static_cast<Socket>(s);
}

void Listen(Socket socket) {
  if (::listen(Native(socket), 64) != 0) {
    throw std::system_error(::WSAGetLastError(), std::system_category(), "listen");
  }
}

Socket Accept(Socket listening) {
  const SOCKET s = ::accept(Native(listening), nullptr, nullptr);
  return s == INVALID_SOCKET ? kNoSocket : static_cast<Socket>(s);
}

void Knock(std::uint16_t port) {
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return;
  const sockaddr_in address = LoopbackAddress(port);
  static_cast<void>(::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address));
  ::closesocket(s);
}

bool WaitReadable(Socket socket, std::chrono::milliseconds timeout) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(Native(socket), &readable);
  // timeval wants whole seconds and the rest apart: 1500 ms is 1,500,000 microseconds, giving 1
  // and 500,000.
  const auto micro = std::chrono::duration_cast<std::chrono::microseconds>(timeout).count();
  timeval wait{static_cast<long>(micro / 1'000'000), static_cast<long>(micro % 1'000'000)};
  // Winsock ignores the first argument. SOCKET_ERROR is non-zero, so a failed select counts as
  // ready, just as data or the peer's end does.
  return ::select(0, &readable, nullptr, nullptr, &wait) != 0;
}

bool WaitWritable(Socket socket, std::chrono::milliseconds timeout) {
  fd_set writable, failed;
  FD_ZERO(&writable);
  FD_SET(Native(socket), &writable);
  FD_ZERO(&failed);
  FD_SET(Native(socket), &failed);
  const auto micro = std::chrono::duration_cast<std::chrono::microseconds>(timeout).count();
  timeval wait{static_cast<long>(micro / 1'000'000), static_cast<long>(micro % 1'000'000)};
  return ::select(0, nullptr, &writable, &failed, &wait) != 0;
}

// Winsock has no per-call flag for this: the socket is non-blocking for the
// one call. With what call returned and the error it left.
template <typename Call>
std::pair<int, int> WithoutWaiting(Socket socket, Call call) {
  u_long nonBlocking = 1;
  ::ioctlsocket(Native(socket), FIONBIO, &nonBlocking);
  const int n = call();
  // Taken before the mode is switched back, since that ioctlsocket call could overwrite it. It
  // means something only when n is SOCKET_ERROR.
  const int error = ::WSAGetLastError();
  nonBlocking = 0;
  ::ioctlsocket(Native(socket), FIONBIO, &nonBlocking);
  return {n, error};
}

std::ptrdiff_t SendSome(Socket socket, std::string_view data) {
  const auto [n, error] = WithoutWaiting(
      socket, [&] { return ::send(Native(socket), data.data(), Size(data.size()), 0); });
  // A full send buffer is no failure: 0 tells the caller to use WaitWritable and try again. Other
  // errors leave n at SOCKET_ERROR, which is -1.
  if (n == SOCKET_ERROR && error == WSAEWOULDBLOCK) return 0;
  return n;
}

// Under Wine a receive can block after select said the socket was readable,
// and a blocked one does not see a shutdown from another thread.
std::optional<std::ptrdiff_t> ReceiveSome(Socket socket, char* buffer, std::size_t size) {
  const auto [n, error] =
      WithoutWaiting(socket, [&] { return ::recv(Native(socket), buffer, Size(size), 0); });
  if (n == SOCKET_ERROR && error == WSAEWOULDBLOCK) return std::nullopt;
  return n;
}

void ShutdownBoth(Socket socket) { ::shutdown(Native(socket), SD_BOTH); }

void ResetOnClose(Socket socket) {
  const linger abort{1, 0};
  ::setsockopt(Native(socket), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort),
               sizeof abort);
}

void CloseSocket(Socket socket) { ::closesocket(Native(socket)); }

}  // namespace tarn::test
