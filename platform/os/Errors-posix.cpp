#include <cerrno>
#include <cstring>

#include "platform/os/Errors.h"

namespace tarn {

std::string SysErrorMessage(int errorCode) {
  char buffer[256];
  // GNU strerror_r may return a static string instead of filling the buffer.
  const char* text = strerror_r(errorCode, buffer, sizeof buffer);
  return text;
}

bool IsDiskFullError(int errorCode) { return errorCode == ENOSPC || errorCode == EDQUOT; }

bool IsNotFoundError(int errorCode) { return errorCode == ENOENT || errorCode == ENOTDIR; }

bool IsAlreadyExistsError(int errorCode) { return errorCode == EEXIST; }

int DiskFullError() { return ENOSPC; }

}  // namespace tarn
