/*
 * Makes a loopback port where connecting hangs: it listens, accepts nothing, and fills its own
 * queue with two connections.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "tests/common/HttpTestServer.h"

namespace tarn::test {

HangingPort::HangingPort() : fd_(BindLoopback(port_)) {
  if (::listen(static_cast<int>(fd_), 0) != 0)
    throw std::system_error(errno, std::generic_category(), "listen");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port_);
  // The clients stay open until the destructor, since closing them earlier could free their places
  // in the queue. A non-blocking connect normally reports that it is in progress, so its result is
  // not checked.
  for (int i = 0; i < 2; ++i) {
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (client < 0) throw std::system_error(errno, std::generic_category(), "socket");
    queued_.push_back(client);
    // Non-blocking: the handshake goes on, or its first packet is dropped.
    [[maybe_unused]] const int started =
        ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
  }
}

HangingPort::~HangingPort() {
  for (const int client : queued_) ::close(client);
  CloseSocket(fd_);
}

}  // namespace tarn::test
