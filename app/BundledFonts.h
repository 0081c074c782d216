#pragma once

namespace tarn {

// Registers the fonts a relocated launcher carries in Qt's fonts folder
// (LIBRARIES/fonts, where qt.conf places LIBRARIES), so that its captions look
// the same on machines without those fonts. Needs the application object; does
// nothing when that folder is absent, as in a build tree.
void LoadBundledFonts();

}  // namespace tarn
