#pragma once

// What the self-test checks on every system; SelfTest-qt.cpp and
// SelfTest-win32.cpp look at the pictures and fonts the way their window does.

#include <string>
#include <string_view>
#include <vector>

namespace tarn {

struct TExpectedPicture {
  const char* Path;
  int Width = 0;  // 0: any size
  int Height = 0;
};

// Every picture compiled into the launcher, with the size the window needs.
std::vector<TExpectedPicture> ExpectedPictures();

// What one check found: how many good ones, and what is wrong.
struct TFindings {
  int Found = 0;
  std::vector<std::string> Problems;

  // One picture: read (false when it could not be) and of width x height.
  void AddPicture(const TExpectedPicture& picture, bool read, int width, int height);
};

// The first four bytes of a TrueType or OpenType face, or of a collection.
bool IsFontHead(std::string_view head);

// Names each problem on standard error and gives 1, or prints the one line
// of a pass and gives 0.
int ReportSelfTest(const TFindings& pictures, const TFindings& fonts);

}  // namespace tarn
