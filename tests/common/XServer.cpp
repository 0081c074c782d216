#include "tests/common/XServer.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

#include "tests/common/ChildProcess.h"

namespace tarn::test {

XServer::XServer() {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  // Xvfb writes the display number it chose to the inherited descriptor.
  process_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen",
                               "0", "1280x800x24", "-nolisten", "tcp", "+extension", "SHAPE"},
      std::filesystem::path());
  ::close(fds[1]);
  pollfd ready{fds[0], POLLIN, 0};
  std::string number;
  char c = 0;
  while (::poll(&ready, 1, 20000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(fds[0]);
  if (number.empty()) throw std::runtime_error("Xvfb did not start");
  display_ = ":" + number;
}

XServer::~XServer() = default;

std::string XServer::XDoTool(const std::vector<std::string>& arguments) const {
  std::vector<std::string> argv{"/usr/bin/env", "DISPLAY=" + display_, "xdotool"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return CaptureOutput(argv);
}

}  // namespace tarn::test
