#pragma once

// Errors never unwind through the system's frames: every window procedure
// runs our handlers through Guarded, which hands what escapes them to the
// application's error handler.

#include <exception>
#include <functional>
#include <stdexcept>

namespace tarn::win32 {

void SetErrorHandler(std::function<void(const std::exception&)> handler);
void ReportError(const std::exception& error);

template <class Handler>
void Guarded(Handler&& handler) noexcept {
  try {
    handler();
  } catch (const std::exception& error) {
    ReportError(error);
  } catch (...) {
    ReportError(std::runtime_error("Unknown error"));
  }
}

}  // namespace tarn::win32
