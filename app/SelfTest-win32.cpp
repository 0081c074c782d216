#include <array>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/BundledFonts.h"
#include "app/SelfTest.h"
#include "app/SelfTestChecks.h"
#include "assets/Artwork.h"
#include "platform/gui/Picture.h"
#include "support/RunLog.h"

namespace tarn {
namespace {

// Decoded the way the window decodes them, from the program's resources.
TFindings CheckPictures() {
  InitArtwork();
  TFindings findings;
  for (const TExpectedPicture& picture : ExpectedPictures()) {
    try {
      const TPixels image = LoadImageResource(picture.Path);
      findings.AddPicture(picture, true, image.Width(), image.Height());
    } catch (const std::exception& error) {
      LogLine(std::string("self-test: picture ") + picture.Path + ": " + error.what());
      findings.AddPicture(picture, false, 0, 0);
    }
  }
  return findings;
}

bool LooksLikeFont(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::array<char, 4> head{};
  return file.read(head.data(), head.size()) && IsFontHead(std::string_view(head.data(), 4));
}

// Only a launcher that carries fonts has the folder: without it the system's
// serve.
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

// Needs no window: pictures decode without one, and fonts are only looked at.
int RunSelfTest(int /*argc*/, char** /*argv*/) {
  return ReportSelfTest(CheckPictures(), CheckFonts());
}

}  // namespace tarn
