#pragma once

#include <filesystem>

namespace tarn {

// "Come to the front": how a launcher asks the one already running for its
// game folder to show its window. The running one listens on a local socket
// at a path of its own; a connection is the whole request, so nothing a
// client sends is ever read.
class TFrontRequests {
 public:
  // Listens at path, replacing whatever a killed listener left there: only
  // the one process that holds the lock beside it may call this. Raises
  // EInOutError when it cannot listen (for example a path too long for a
  // socket).
  explicit TFrontRequests(const std::filesystem::path& path);
  // Stops listening and removes the socket.
  ~TFrontRequests();
  TFrontRequests(const TFrontRequests&) = delete;
  TFrontRequests& operator=(const TFrontRequests&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // For the front end's event loop: readable while a request waits. On
  // Windows there is no socket (-1): requests are window messages to the
  // front end's window that carries the path as its title.
  int Descriptor() const { return fd_; }
  // Takes the requests that wait, without blocking; how many there were.
  int Take();

 private:
  std::filesystem::path path_;
  int fd_ = -1;
};

// Asks whoever listens at path to come to the front; false when nobody does.
bool AskToComeToFront(const std::filesystem::path& path);

}  // namespace tarn
