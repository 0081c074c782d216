#include "platform/os/CurlEngine.h"

#include <mutex>
#include <new>
#include <vector>

namespace tarn {
namespace {

// Enough for the eight connections of the download pass and one more;
// more would only hold connections open.
constexpr std::size_t kMaxIdleEngines = 9;

struct IdleEngines {
  std::mutex Lock;
  std::vector<std::unique_ptr<TCurlEngine>> Engines;
};

// Never destroyed: a worker may still return an engine while the process exits.
IdleEngines& Idle() {
  static auto* idle = new IdleEngines;
  return *idle;
}

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw std::bad_alloc();
  });
}

}  // namespace

TCurlEngine::TCurlEngine() {
  InitCurlOnce();
  multi_ = curl_multi_init();
  easy_ = curl_easy_init();
  if (multi_ == nullptr || easy_ == nullptr) {
    if (easy_ != nullptr) curl_easy_cleanup(easy_);
    if (multi_ != nullptr) curl_multi_cleanup(multi_);
    throw std::bad_alloc();
  }
  // Set once: the buffer lives as long as the handle that writes into it.
  curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorText_.data());
}

TCurlEngine::~TCurlEngine() {
  curl_easy_cleanup(easy_);
  curl_multi_cleanup(multi_);
}

std::unique_ptr<TCurlEngine> TCurlEngine::Take() {
  {
    std::lock_guard guard(Idle().Lock);
    auto& engines = Idle().Engines;
    if (!engines.empty()) {
      auto engine = std::move(engines.back());
      engines.pop_back();
      return engine;
    }
  }
  return std::make_unique<TCurlEngine>();
}

void TCurlEngine::Give(std::unique_ptr<TCurlEngine> engine) {
  std::unique_ptr<TCurlEngine> surplus;  // closed after the lock is released
  std::lock_guard guard(Idle().Lock);
  auto& engines = Idle().Engines;
  if (engines.size() < kMaxIdleEngines) {
    engines.push_back(std::move(engine));
  } else {
    surplus = std::move(engines.front());
    engines.erase(engines.begin());
    engines.push_back(std::move(engine));
  }
}

}  // namespace tarn
