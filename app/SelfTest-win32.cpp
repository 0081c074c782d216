#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/BundledFonts.h"
#include "app/SelfTest.h"
#include "assets/Artwork.h"
#include "platform/gui/Picture.h"
#include "tarn/Version.h"

namespace tarn {
namespace {

struct TExpectedPicture {
  const char* Path;
  int Width = 0;  // 0: any size
  int Height = 0;
};

std::vector<TExpectedPicture> Pictures() {
  using namespace artwork;
  std::vector<TExpectedPicture> pictures{{kBackground, 830, 424}, {kBar, 811, 24}};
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

// Decoded the way the window decodes them, from the program's resources.
TFindings CheckPictures() {
  InitArtwork();
  TFindings findings;
  for (const TExpectedPicture& picture : Pictures()) {
    try {
      const TPixels image = LoadImageResource(picture.Path);
      if (picture.Width != 0 &&
          (image.Width() != picture.Width || image.Height() != picture.Height)) {
        findings.Problems.push_back(std::string("picture ") + picture.Path + " has the wrong size");
      } else {
        ++findings.Found;
      }
    } catch (const std::exception&) {
      findings.Problems.push_back(std::string("picture ") + picture.Path + " cannot be read");
    }
  }
  return findings;
}

// The first bytes of a TrueType or OpenType face, or of a collection.
bool LooksLikeFont(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::array<char, 4> head{};
  if (!file.read(head.data(), head.size())) return false;
  for (const char* tag : {"\x00\x01\x00\x00", "OTTO", "true", "ttcf"}) {
    if (std::equal(head.begin(), head.end(), tag)) return true;
  }
  return false;
}

// Fonts come in a "fonts" folder beside the program; without one the
// system's serve (BundledFonts-win32.cpp).
TFindings CheckFonts() {
  TFindings findings;
  const auto folder = BundledFontsFolder();
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) return findings;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const auto extension = entry.path().extension();
    if (extension != ".otf" && extension != ".ttf") continue;
    if (LooksLikeFont(entry.path())) {
      ++findings.Found;
    } else {
      findings.Problems.push_back("font " + entry.path().string() + " cannot be read");
    }
  }
  if (findings.Found == 0 && findings.Problems.empty())
    findings.Problems.push_back("no fonts in " + folder.string());
  return findings;
}

}  // namespace

int RunSelfTest(int /*argc*/, char** /*argv*/) {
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
