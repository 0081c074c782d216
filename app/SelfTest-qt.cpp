#include "app/SelfTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLibraryInfo>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "assets/Artwork.h"
#include "tarn/Version.h"

namespace tarn {
namespace {

struct TPicture {
  const char* Path;
  int Width = 0;  // 0: any size
  int Height = 0;
};

std::vector<TPicture> Pictures() {
  using namespace artwork;
  std::vector<TPicture> pictures{{kBackground, 830, 424}, {kBar, 811, 24}};
  for (const char* button :
       {kPlay, kPlayHover, kCheckFiles, kCheckFilesHover, kWebsite, kWebsiteHover, kForum,
        kForumHover, kFeatures, kFeaturesHover, kFacebook, kFacebookHover}) {
    pictures.push_back({button});
  }
  for (std::size_t i = 0; i < std::size(kIcons); ++i) {
    pictures.push_back({kIcons[i], kIconSizes[i], kIconSizes[i]});
  }
  return pictures;
}

// What one check found: how many good ones, and what is wrong.
struct TFindings {
  int Found = 0;
  std::vector<std::string> Problems;
};

TFindings CheckPictures() {
  InitArtwork();
  TFindings findings;
  for (const TPicture& picture : Pictures()) {
    const QImage image(picture.Path);
    if (image.isNull()) {
      findings.Problems.push_back(std::string("picture ") + picture.Path + " cannot be read");
    } else if (picture.Width != 0 &&
               (image.width() != picture.Width || image.height() != picture.Height)) {
      findings.Problems.push_back(std::string("picture ") + picture.Path + " has the wrong size");
    } else {
      ++findings.Found;
    }
  }
  return findings;
}

// The first bytes of a TrueType or OpenType face, or of a collection.
bool LooksLikeFont(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray head = file.read(4);
  for (const char* tag : {"\x00\x01\x00\x00", "OTTO", "true", "ttcf"}) {
    if (head == QByteArray(tag, 4)) return true;
  }
  return false;
}

// Only a bundle carries fonts: a build tree uses the system's.
TFindings CheckFonts() {
  TFindings findings;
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
  bool passed = true;
  for (const TFindings* findings : {&pictures, &fonts}) {
    for (const auto& problem : findings->Problems) {
      std::fprintf(stderr, "self-test failed: %s\n", problem.c_str());
      passed = false;
    }
  }
  if (!passed) return 1;
  std::printf("tarn-updater %s: self-test passed (%d pictures, %d fonts)\n", kVersion,
              pictures.Found, fonts.Found);
  return 0;
}

}  // namespace tarn
