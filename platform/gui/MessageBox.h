#pragma once

#include <string_view>

namespace tarn {

// A modal message box with one OK button, captioned with the application
// title; returns once it is dismissed.
void ShowMessage(std::string_view text);

}  // namespace tarn
