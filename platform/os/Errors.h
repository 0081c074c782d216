#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace tarn {

// The system's error codes for the conditions the engine tells apart.
bool IsDiskFullError(int errorCode);
bool IsNotFoundError(int errorCode);  // no such file, or no such folder on the way
bool IsAlreadyExistsError(int errorCode);
int DiskFullError();

// Base of every error the system raises; carries a message only.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// A file or stream operation failed; ErrorCode is the system's code (errno,
// or a Win32 error code on Windows; 0 when the failure was a short transfer
// rather than a system error).
class EInOutError : public Exception {
 public:
  EInOutError(int errorCode, const std::string& message);
  explicit EInOutError(int errorCode);
  int ErrorCode() const { return errorCode_; }
  // No room left on the disk, or in the user's share of it.
  bool DiskFull() const { return IsDiskFullError(errorCode_); }

 private:
  int errorCode_;
};

class EFOpenError : public EInOutError {
 public:
  EFOpenError(std::string_view path, int errorCode);
};

class EFCreateError : public EInOutError {
 public:
  EFCreateError(std::string_view path, int errorCode);
};

// Fewer bytes than demanded could be read or written.
class EReadError : public EInOutError {
 public:
  EReadError() : EInOutError(0, "Stream read error") {}
};

class EWriteError : public EInOutError {
 public:
  EWriteError() : EInOutError(0, "Stream write error") {}
};

class ERangeError : public Exception {
 public:
  using Exception::Exception;
};

class EIniFileException : public Exception {
 public:
  using Exception::Exception;
};

// The system's text for one of its error codes.
std::string SysErrorMessage(int errorCode);

}  // namespace tarn
