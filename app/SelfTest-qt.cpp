/*
 * Checks the compiled-in pictures and the bundle's fonts through Qt and leaves the verdict to
 * ReportSelfTest. Both checks collect their findings instead of stopping at the first fault, so
 * one run can name several problems.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLibraryInfo>

#include "app/SelfTest.h"
#include "app/SelfTestChecks.h"
#include "assets/Artwork.h"

namespace tarn {
namespace {

TFindings CheckPictures() {
  InitArtwork();
  TFindings findings;
  for (const TExpectedPicture& picture : ExpectedPictures()) {
    const QImage image(picture.Path);
    // The null test decides first: an image that did not decode is reported as unreadable, not as
    // one of the wrong size.
    findings.AddPicture(picture, !image.isNull(), image.width(), image.height());
  }
  return findings;
}

bool LooksLikeFont(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  // A file shorter than four bytes yields a shorter head, which equals none of the tags.
  const QByteArray head = file.read(4);
  return IsFontHead(std::string_view(head.constData(), static_cast<std::size_t>(head.size())));
}

// Only a bundle carries fonts: a build tree uses the system's.
TFindings CheckFonts() {
  TFindings findings;
  // applicationDirPath() needs the QCoreApplication that RunSelfTest creates beforehand. Without
  // qt.conf the findings stay empty, which passes with 0 fonts.
  if (!QFile::exists(QCoreApplication::applicationDirPath() + "/qt.conf")) return findings;
  const QDir fonts(QLibraryInfo::path(QLibraryInfo::LibrariesPath) + "/fonts");
  const QStringList names = fonts.entryList({"*.otf", "*.ttf"}, QDir::Files);
  if (names.isEmpty()) findings.Problems.push_back("no fonts in " + fonts.path().toStdString());
  for (const QString& name : names) {
    if (LooksLikeFont(fonts.filePath(name))) {
      ++findings.Found;
    } else {
      findings.Problems.push_back("font " + fonts.filePath(name).toStdString() + " cannot be read");
    }
  }
  return findings;
}

}  // namespace

int RunSelfTest(int argc, char** argv) {
  // Core alone: it reads qt.conf beside the executable and opens no display.
  const QCoreApplication application(argc, argv);
  const TFindings pictures = CheckPictures();
  const TFindings fonts = CheckFonts();
  return ReportSelfTest(pictures, fonts);
}

}  // namespace tarn
