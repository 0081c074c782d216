/*
 * Adds the .otf and .ttf files in the fonts folder below Qt's libraries path to the application's
 * fonts.
 */
#include "app/BundledFonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QLibraryInfo>

namespace tarn {

void LoadBundledFonts() {
  const QDir fonts(QLibraryInfo::path(QLibraryInfo::LibrariesPath) + "/fonts");
  for (const QString& name : fonts.entryList({"*.otf", "*.ttf"}, QDir::Files))
    QFontDatabase::addApplicationFont(fonts.filePath(name));
}

}  // namespace tarn
