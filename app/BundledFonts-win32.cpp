#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "app/BundledFonts.h"
#include "support/RunLog.h"

namespace tarn {

std::filesystem::path BundledFontsFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      return std::filesystem::path(path).parent_path() / "fonts";
    }
    path.resize(path.size() * 2);
  }
}

// Added for this process alone, from memory so that no file stays locked,
// and kept until the process ends. The text layer remembers the face each
// font resolved to, which is why this runs before the first caption is
// measured.
void LoadBundledFonts() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(BundledFontsFolder(), error)) {
    const auto extension = entry.path().extension();
    if (extension != ".otf" && extension != ".ttf") continue;
    std::ifstream file(entry.path(), std::ios::binary);
    std::vector<char> data{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    DWORD faces = 0;
    if (data.empty() || ::AddFontMemResourceEx(data.data(), static_cast<DWORD>(data.size()),
                                               nullptr, &faces) == nullptr) {
      LogLine("a bundled font cannot be loaded: " + entry.path().filename().string());
    }
  }
}

}  // namespace tarn
