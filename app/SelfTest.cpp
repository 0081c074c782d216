/*
 * Holds what the self-tests of the window systems share: the list of pictures, the judging of each
 * one and the report. A self-test walks ExpectedPictures(), gives each result to AddPicture, tries
 * font files with IsFontHead and ends with ReportSelfTest, whose result is the exit status.
 */
#include <cstdio>
#include <iterator>

#include "app/SelfTestChecks.h"
#include "assets/Artwork.h"
#include "tarn/Version.h"

namespace tarn {

std::vector<TExpectedPicture> ExpectedPictures() {
  using namespace artwork;
  std::vector<TExpectedPicture> pictures{{kBackground, 830, 424}, {kBar, 811, 24}};
  for (const char* button :
       {kPlay, kPlayHover, kCheckFiles, kCheckFilesHover, kWebsite, kWebsiteHover, kForum,
        kForumHover, kFeatures, kFeaturesHover, kFacebook, kFacebookHover}) {
    // Width and height stay 0, so AddPicture takes a button of any size.
    pictures.push_back({button});
  }
  for (std::size_t i = 0; i < std::size(kIcons); ++i) {
    // kIcons and kIconSizes run in parallel: entry i of one belongs to entry i of the other, and
    // icons are square.
    pictures.push_back({kIcons[i], kIconSizes[i], kIconSizes[i]});
  }
  return pictures;
}

void TFindings::AddPicture(const TExpectedPicture& picture, bool read, int width, int height) {
  if (!read) {
    Problems.push_back(std::string("picture ") + picture.Path + " cannot be read");
  } else if (picture.Width != 0 && (width != picture.Width || height != picture.Height)) {
    Problems.push_back(std::string("picture ") + picture.Path + " has the wrong size");
  } else {
    ++Found;
  }
}

bool IsFontHead(std::string_view head) {
  // The length 4 must be given: the first tag starts with a zero byte, so a view made from the
  // pointer alone would be empty.
  for (const char* tag : {"\x00\x01\x00\x00", "OTTO", "true", "ttcf"}) {
    if (head == std::string_view(tag, 4)) return true;
  }
  return false;
}

int ReportSelfTest(const TFindings& pictures, const TFindings& fonts) {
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
