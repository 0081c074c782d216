/*
 * Puts together the messages of the file errors: what was tried, the path in quotes, then the
 * system's text. The bare code goes to the base class, so callers can still test it.
 */
#include "platform/os/Errors.h"

namespace tarn {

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
