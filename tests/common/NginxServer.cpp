/*
 * Runs a real nginx as a child process for the lifetime of an object. The constructor calls
 * TryStart, which picks a port, writes a configuration around it, forks and waits until the port
 * accepts connections. A failed attempt is cleaned up and repeated with a new port. pid_ tells
 * whether there is a child to end: it is positive while one is running and -1 once it has been
 * reaped.
 */
#include "tests/common/NginxServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tarn::test {
namespace {

using namespace std::chrono_literals;

constexpr int kStartAttempts = 5;
constexpr auto kStartTimeout = 10s;

int LoopbackSocket() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }

sockaddr_in LoopbackAddress(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

// A port that was free a moment ago; nginx may still lose it to a race,
// which the caller answers by trying again.
std::uint16_t FreePort() {
  // Binding to port 0 makes the kernel choose; closing the socket then frees the number for nginx.
  const int fd = LoopbackSocket();
  sockaddr_in address = LoopbackAddress(0);
  socklen_t length = sizeof address;
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                     ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  ::close(fd);
  if (!bound) throw std::runtime_error("no free port on 127.0.0.1");
  return ntohs(address.sin_port);
}

// Probes by making a full connection and dropping it, which shows that something is listening on
// the port.
bool Accepts(std::uint16_t port) {
  const int fd = LoopbackSocket();
  const sockaddr_in address = LoopbackAddress(port);
  const bool connected =
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// nginx lives in sbin, which is not on every user's PATH.
std::string NginxProgram() {
  for (const char* candidate : {"/usr/sbin/nginx", "/usr/local/sbin/nginx"}) {
    if (::access(candidate, X_OK) == 0) return candidate;
  }
  // A bare name makes execvp search PATH.
  return "nginx";
}

}  // namespace

NginxServer::NginxServer(const std::filesystem::path& root, NginxExtras extras)
    : extras_(std::move(extras)) {
  // Each attempt leaves no child behind on failure, so the next one starts afresh in the same
  // prefix directory.
  for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
    if (TryStart(root)) return;
  }
  std::string log;
  // The log may not exist if nginx never ran; the error is then thrown without its text.
  try {
    log = ReadFile(prefix_ / "error.log");
  } catch (const std::exception&) {
  }
  throw std::runtime_error("nginx did not start: " + log);
}

NginxServer::~NginxServer() { Stop(); }

std::string NginxServer::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::string NginxServer::AccessLog() const {
  std::error_code error;
  // nginx may not have created the log, for instance when logging is off, and that reads as empty.
  if (!std::filesystem::exists(prefix_ / "access.log", error)) return {};
  return ReadFile(prefix_ / "access.log");
}

void NginxServer::WriteConfig(const std::filesystem::path& root) const {
  const std::string prefix = prefix_.Path().string();
  // With daemon off nginx stays in the forked process, so pid_ remains the process to signal and
  // wait for.
  std::string config =
      "daemon off;\n"
      "master_process off;\n"  // one process: no user switch, nothing left behind
      "worker_processes 1;\n"
      "pid " +
      prefix +
      "/nginx.pid;\n"
      "error_log " +
      prefix +
      "/error.log warn;\n"
      "events { worker_connections 256; }\n"
      "http {\n"
      "  sendfile on;\n"
      "  tcp_nopush on;\n"
      "  keepalive_requests 1000000;\n"
      "  default_type application/octet-stream;\n";
  // Otherwise nginx would use its built-in temporary paths, which an ordinary user may be unable
  // to write.
  for (const char* temp : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"}) {
    config += std::string("  ") + temp + "_temp_path " + prefix + "/" + temp + ";\n";
  }
  if (extras_.accessLog) {
    config += "  log_format status '$status $request_uri';\n  access_log " + prefix +
              "/access.log status;\n";
  } else {
    config += "  access_log off;\n";
  }
  config += extras_.http;
  config += "  server {\n    listen 127.0.0.1:" + std::to_string(port_) + " " + extras_.listen +
            ";\n    root " + std::filesystem::absolute(root).string() + ";\n" + extras_.server +
            "  }\n}\n";
  WriteFile(prefix_ / "nginx.conf", config);
}

bool NginxServer::TryStart(const std::filesystem::path& root) {
  // The port is chosen before the configuration is written, since the listen line contains it.
  port_ = FreePort();
  WriteConfig(root);
  const std::string program = NginxProgram();
  const std::string prefix = prefix_.Path().string() + "/";
  const std::string errorLog = prefix + "error.log";
  const std::string config = prefix + "nginx.conf";
  std::vector<std::string> args = {program, "-e", errorLog, "-p", prefix, "-c", config};
  // The argument array is built before the fork, as the child of a threaded process should not
  // allocate memory before exec. Its pointers refer into args, which must stay unchanged until
  // then.
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // Taken before the fork so the child can tell whether its parent died before prctl took effect;
  // in that case no signal would come, and it exits instead.
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("cannot run nginx");
  if (pid_ == 0) {
    // Ends with the test even when the test is killed or crashes.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() == parent) ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  if (WaitUntilListening()) return true;
  Stop();
  return false;
}

bool NginxServer::WaitUntilListening() {
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child runs and its pid once it has exited and been
    // reaped. Clearing pid_ keeps Stop from signalling a number the system may reuse.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;  // it gave up, most likely on a port taken meanwhile
      return false;
    }
    if (Accepts(port_)) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// Asks nginx to end and waits for it, so no zombie remains; without a child it does nothing.
void NginxServer::Stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  // Only an interrupted wait is repeated.
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

}  // namespace tarn::test
