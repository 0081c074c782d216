#pragma once

#include <filesystem>

namespace tarn {

// Where a launcher carries its fonts: on Linux Qt's fonts folder
// (LIBRARIES/fonts, where qt.conf places LIBRARIES), on Windows a "fonts"
// folder beside the program.
std::filesystem::path BundledFontsFolder();

// Registers the fonts in that folder for this process, so that its captions
// look the same on machines without those fonts. Needs the application
// object and runs before any text is drawn; does nothing when that folder is
// absent, as in a build tree.
void LoadBundledFonts();

}  // namespace tarn
