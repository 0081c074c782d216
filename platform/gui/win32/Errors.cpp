#include "platform/gui/win32/Errors.h"

namespace tarn::win32 {
namespace {

std::function<void(const std::exception&)>& Handler() {
  static std::function<void(const std::exception&)> handler;
  return handler;
}

}  // namespace

void SetErrorHandler(std::function<void(const std::exception&)> handler) {
  Handler() = std::move(handler);
}

// The handler itself must not throw into the system either.
void ReportError(const std::exception& error) {
  try {
    if (Handler()) Handler()(error);
  } catch (...) {
  }
}

}  // namespace tarn::win32
