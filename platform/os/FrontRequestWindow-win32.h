#pragma once

// On Windows a running launcher hears "come to the front" as a registered
// window message sent to a message-only window of its window thread, found
// by its title. A window needs no thread of its own and no second channel
// into the message loop, and FindWindow gives the asker the process it may
// let take the foreground.

#include <windows.h>

#include <filesystem>
#include <string>

namespace tarn::win32 {

// The same number in every process of the session.
UINT FrontRequestMessage();
// The title of the window that listens for the requests at path.
std::wstring FrontRequestTitle(const std::filesystem::path& path);

}  // namespace tarn::win32
