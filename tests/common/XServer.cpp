#include "tests/common/XServer.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <stdexcept>
#include <vector>

#include "tests/common/ChildProcess.h"

namespace tarn::test {
namespace {

// What Xvfb writes to the inherited descriptor once it listens: its display
// number, or nothing if it could not take that display.
std::string ReadLine(int fd) {
  pollfd ready{fd, POLLIN, 0};
  std::string line;
  char c = 0;
  while (::poll(&ready, 1, 20000) > 0 && ::read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

bool Answers(const std::string& display) {
  int status = -1;
  CaptureOutput({"/usr/bin/env", "DISPLAY=" + display, "xdotool", "getdisplaygeometry"}, &status);
  return status == 0;
}

}  // namespace

// Many suites start servers side by side and kill them at the end. Letting
// Xvfb pick the first free display has them all fight over :0, where a server
// starting as another dies can lose its socket; a display drawn at random from
// a wide range, checked before use, keeps each test on a server of its own.
// -noreset: by default the server resets when its last client leaves, and on
// a busy machine the test's own connection, made just after the check's
// client left, could meet a server that was not accepting yet.
XServer::XServer() {
  std::mt19937 pick(std::random_device{}());
  std::uniform_int_distribution<int> numbers(100, 29999);
  for (int attempt = 0; attempt < 8; ++attempt)
    if (TryStart(numbers(pick))) return;
  throw std::runtime_error("Xvfb did not start");
}

XServer::~XServer() { Stop(); }

bool XServer::TryStart(int number) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  const std::string display = ":" + std::to_string(number);
  process_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"/usr/bin/Xvfb", display, "-displayfd", std::to_string(fds[1]),
                               "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset",
                               "+extension", "SHAPE"},
      std::filesystem::path());
  ::close(fds[1]);
  const bool listening = ReadLine(fds[0]) == std::to_string(number);
  ::close(fds[0]);
  if (listening && Answers(display)) {
    display_ = display;
    return true;
  }
  Stop();
  return false;
}

// A server asked to end removes its socket; a killed one leaves it behind.
void XServer::Stop() {
  if (!process_) return;
  if (!process_->WaitFor(std::chrono::milliseconds(0))) ::kill(process_->Pid(), SIGTERM);
  process_->WaitFor(std::chrono::seconds(5));
  process_.reset();
}

std::string XServer::XDoTool(const std::vector<std::string>& arguments) const {
  std::vector<std::string> argv{"/usr/bin/env", "DISPLAY=" + display_, "xdotool"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return CaptureOutput(argv);
}

}  // namespace tarn::test
