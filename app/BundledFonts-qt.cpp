/*
 * Finds the fonts folder below Qt's libraries path and adds its .otf and .ttf files to the
 * application's fonts; an absent folder gives an empty list and adds nothing.
 */
#include <QDir>
#include <QFontDatabase>
#include <QLibraryInfo>

#include "app/BundledFonts.h"

namespace tarn {

std::filesystem::path BundledFontsFolder() {
  return (QLibraryInfo::path(QLibraryInfo::LibrariesPath) + "/fonts").toStdString();
}

void LoadBundledFonts() {
  const QDir fonts(QLibraryInfo::path(QLibraryInfo::LibrariesPath) + "/fonts");
  for (const QString& name : fonts.entryList({"*.otf", "*.ttf"}, QDir::Files))
    QFontDatabase::addApplicationFont(fonts.filePath(name));
}

}  // namespace tarn
