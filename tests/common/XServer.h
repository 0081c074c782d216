#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tarn::test {

class ChildProcess;

// A private Xvfb display for tests of real windows.
class XServer {
 public:
  XServer();
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  // ":N"
  const std::string& Display() const { return display_; }
  // Runs xdotool on this display; its standard output.
  std::string XDoTool(const std::vector<std::string>& arguments) const;

 private:
  bool TryStart(int number);
  void Stop();

  std::unique_ptr<ChildProcess> process_;
  std::string display_;
};

}  // namespace tarn::test
