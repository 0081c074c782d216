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
  // ":N"
  const std::string& Display() const { return display_; }
  // Runs xdotool on this display; its standard output.
  std::string XDoTool(const std::vector<std::string>& arguments) const;

 private:
  std::unique_ptr<ChildProcess> process_;
  std::string display_;
};

}  // namespace tarn::test
