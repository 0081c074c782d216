#include <windows.h>

#include "platform/os/Errors.h"
#include "platform/os/FrontRequest.h"

namespace tarn {

// Only the window listens for "come to the front", and Windows has no window
// yet: the terminal front end never listens, and nobody here ever answers.
TFrontRequests::TFrontRequests(const std::filesystem::path& path) : path_(path) {
  throw EInOutError(static_cast<int>(ERROR_NOT_SUPPORTED),
                    "Cannot listen at " + path.string() + ": " +
                        SysErrorMessage(static_cast<int>(ERROR_NOT_SUPPORTED)));
}

TFrontRequests::~TFrontRequests() = default;

int TFrontRequests::Take() { return 0; }

bool AskToComeToFront(const std::filesystem::path& /*path*/) { return false; }

}  // namespace tarn
