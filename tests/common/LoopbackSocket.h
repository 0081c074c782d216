#pragma once

// The few socket calls the test servers make, on POSIX sockets or Winsock.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tarn::test {

using Socket = std::intptr_t;  // a file descriptor, or a Winsock SOCKET
inline constexpr Socket kNoSocket = -1;

// A TCP socket bound to 127.0.0.1 on a free port; raises std::system_error.
Socket BindLoopback(std::uint16_t& port);
void Listen(Socket socket);
// The next connection; kNoSocket when accepting failed.
Socket Accept(Socket listening);
// Connects to 127.0.0.1:port and closes at once: wakes a blocked Accept.
void Knock(std::uint16_t port);

// Whether there is something to receive (or the peer's end) within timeout.
bool WaitReadable(Socket socket, std::chrono::milliseconds timeout);
// Whether there is room to send (or a failure to report) within timeout.
bool WaitWritable(Socket socket, std::chrono::milliseconds timeout);

// Never waits: bytes moved, 0 when there is no room now, negative on failure.
std::ptrdiff_t SendSome(Socket socket, std::string_view data);
// Never waits: bytes moved, 0 at the peer's end, negative on failure
// (interruptions retried); nothing when nothing has come yet.
std::optional<std::ptrdiff_t> ReceiveSome(Socket socket, char* buffer, std::size_t size);

void ShutdownBoth(Socket socket);
// Closing then sends a reset instead of an orderly end.
void ResetOnClose(Socket socket);
void CloseSocket(Socket socket);

}  // namespace tarn::test
