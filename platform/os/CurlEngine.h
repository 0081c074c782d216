#pragma once

// libcurl handles kept for reuse. A multi handle owns the connection cache, so
// an engine handed from one transfer to the next keeps its connections to the
// server alive between them.

#include <curl/curl.h>

#include <array>
#include <memory>

namespace tarn {

class TCurlEngine {
 public:
  TCurlEngine();
  ~TCurlEngine();
  TCurlEngine(const TCurlEngine&) = delete;
  TCurlEngine& operator=(const TCurlEngine&) = delete;

  CURLM* Multi() const { return multi_; }
  CURL* Easy() const { return easy_; }
  // libcurl's detailed words for the last failure of the easy handle; empty
  // after ClearErrorText.
  const char* ErrorText() const { return errorText_.data(); }
  void ClearErrorText() { errorText_[0] = '\0'; }

  // An idle engine, most recently used first, or a new one.
  static std::unique_ptr<TCurlEngine> Take();
  // Back to the idle set (the easy handle must be out of the multi handle).
  static void Give(std::unique_ptr<TCurlEngine> engine);

 private:
  CURLM* multi_ = nullptr;
  CURL* easy_ = nullptr;
  std::array<char, CURL_ERROR_SIZE> errorText_{};
};

}  // namespace tarn
