#pragma once

#include <chrono>
#include <functional>

namespace tarn::test {

// Polls condition until it holds or timeout passes; returns the last answer.
// For things another process does at its own pace, never to measure speed.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));

}  // namespace tarn::test
