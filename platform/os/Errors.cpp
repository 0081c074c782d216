#include "platform/os/Errors.h"

#include <cstring>

namespace tarn {

std::string SysErrorMessage(int errorCode) {
  char buffer[256];
  // GNU strerror_r may return a static string instead of filling the buffer.
  const char* text = strerror_r(errorCode, buffer, sizeof buffer);
  return text;
}

EInOutError::EInOutError(int errorCode, const std::string& message)
    : Exception(message), errorCode_(errorCode) {}

EInOutError::EInOutError(int errorCode) : EInOutError(errorCode, SysErrorMessage(errorCode)) {}

EFOpenError::EFOpenError(std::string_view path, int errorCode)
    : EInOutError(errorCode, "Cannot open file \"" + std::string(path) + "\". " +
                                 SysErrorMessage(errorCode)) {}

EFCreateError::EFCreateError(std::string_view path, int errorCode)
    : EInOutError(errorCode, "Cannot create file \"" + std::string(path) + "\". " +
                                 SysErrorMessage(errorCode)) {}

}  // namespace tarn
