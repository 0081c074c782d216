/*
 * Checks the pictures that InitArtwork makes loadable: their sizes and alpha channels, the
 * brightness of the hover variants, and the shape cut out of the background by its key colour. The
 * Background fixture loads that picture anew for each test and takes its top-left pixel as the
 * key. Its tests then compare pixels with the key, over the visible rows only.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <deque>
#include <vector>

#include "assets/Artwork.h"

namespace tarn {
namespace {

// Converting to ARGB32 gives the pixel tests one format, whatever the file stores. A picture that
// fails to load comes back null.
QImage Load(const char* path) {
  InitArtwork();
  return QImage(path).convertToFormat(QImage::Format_ARGB32);
}

struct Picture {
  const char* path;
  QSize size;
  bool alpha;
};

TEST(Artwork, EveryPictureLoadsWithItsSizeAndFormat) {
  std::vector<Picture> pictures = {
      {artwork::kBackground, {830, 424}, false}, {artwork::kBar, {811, 24}, false},
      {artwork::kPlay, {151, 46}, true},         {artwork::kPlayHover, {151, 46}, true},
      {artwork::kCheckFiles, {151, 46}, true},   {artwork::kCheckFilesHover, {151, 46}, true},
      {artwork::kWebsite, {204, 55}, true},      {artwork::kWebsiteHover, {204, 55}, true},
      {artwork::kForum, {204, 55}, true},        {artwork::kForumHover, {204, 55}, true},
      {artwork::kFeatures, {204, 55}, true},     {artwork::kFeaturesHover, {204, 55}, true},
      {artwork::kFacebook, {204, 55}, true},     {artwork::kFacebookHover, {204, 55}, true},
  };
  // kIcons and kIconSizes run in parallel: the size at index i belongs to the icon at index i, and
  // icons are square.
  for (std::size_t i = 0; i < std::size(artwork::kIcons); ++i) {
    const int side = artwork::kIconSizes[i];
    pictures.push_back({artwork::kIcons[i], {side, side}, true});
  }
  InitArtwork();
  for (const Picture& picture : pictures) {
    SCOPED_TRACE(picture.path);
    // Loaded directly, not through Load: an ARGB32 image has an alpha channel whatever the file
    // had, so the alpha check would prove nothing.
    const QImage image(picture.path);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), picture.size);
    EXPECT_EQ(image.hasAlphaChannel(), picture.alpha);
    if (picture.alpha) {
      // The plate's shadow fades out: its corner is see-through.
      EXPECT_EQ(qAlpha(image.convertToFormat(QImage::Format_ARGB32).pixel(0, 0)), 0);
    }
  }
}

// Averages grey over the whole area, weighted by alpha, so see-through pixels count as black: grey
// 200 at alpha 128 adds about 100. A null image gives 0 / 0, a NaN, and a comparison with that
// fails.
double MeanLuminance(const QImage& image) {
  double sum = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      sum += qAlpha(p) / 255.0 * qGray(p);
    }
  }
  return sum / (image.width() * image.height());
}

TEST(Artwork, HoverPictureIsBrighterThanNormal) {
  const std::pair<const char*, const char*> sets[] = {
      {artwork::kPlay, artwork::kPlayHover},
      {artwork::kCheckFiles, artwork::kCheckFilesHover},
      {artwork::kWebsite, artwork::kWebsiteHover},
      {artwork::kForum, artwork::kForumHover},
      {artwork::kFeatures, artwork::kFeaturesHover},
      {artwork::kFacebook, artwork::kFacebookHover},
  };
  for (const auto& [normal, hover] : sets) {
    SCOPED_TRACE(normal);
    // The margin is a tenth: a normal picture with a mean of 80 needs a hover picture above 88.
    EXPECT_GT(MeanLuminance(Load(hover)), MeanLuminance(Load(normal)) * 1.1);
  }
}

constexpr int kVisibleHeight = 421;  // the window's client area cuts the picture here

class Background : public ::testing::Test {
 protected:
  void SetUp() override {
    image_ = Load(artwork::kBackground);
    // A fatal failure in SetUp keeps the test body from running, so the tests never index into a
    // null image.
    ASSERT_FALSE(image_.isNull());
    key_ = image_.pixel(0, 0);
  }
  // An exact match, alpha included: a shade one step away from the key does not count.
  bool IsKey(int x, int y) const { return image_.pixel(x, y) == key_; }

  QImage image_;
  QRgb key_ = 0;
};

TEST_F(Background, OutlineIsKeyedOnEverySide) {
  // With a picture of 830 x 424 these are column 829 and row 420; rows 421 to 423 are not looked
  // at.
  const int right = image_.width() - 1, bottom = kVisibleHeight - 1;
  for (int y = 0; y <= bottom; ++y) {
    EXPECT_TRUE(IsKey(0, y)) << "left edge, row " << y;
    EXPECT_TRUE(IsKey(right, y)) << "right edge, row " << y;
  }
  for (int x = 0; x <= right; ++x)
    EXPECT_TRUE(IsKey(x, bottom)) << "last visible row, column " << x;
  // The top carries ornaments, but its corners are cut.
  for (int x = 0; x < 10; ++x) {
    EXPECT_TRUE(IsKey(x, 0)) << "top left, column " << x;
    EXPECT_TRUE(IsKey(right - x, 0)) << "top right, column " << right - x;
  }
}

// Every key-coloured pixel must belong to the outside: one inside the frame
// would punch a hole through the window.
TEST_F(Background, KeyColourLiesOnlyOutsideTheFrame) {
  // Flood fill from the border: key pixels reached from an edge are outside, and those left over
  // are holes.
  const int width = image_.width(), height = kVisibleHeight;
  std::vector<bool> outside(static_cast<std::size_t>(width * height), false);
  std::deque<QPoint> todo;
  // Row by row: in a picture 830 wide, pixel (3, 2) is entry 2 * 830 + 3 = 1663.
  auto index = [width](int x, int y) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
           static_cast<std::size_t>(x);
  };
  auto reach = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= width || y >= height || !IsKey(x, y)) return;
    const std::size_t at = index(x, y);
    // Marked when queued, not when taken out, so a pixel enters the queue at most once and the
    // loop ends.
    if (outside[at]) return;
    outside[at] = true;
    todo.emplace_back(x, y);
  };
  for (int x = 0; x < width; ++x) reach(x, 0), reach(x, height - 1);
  for (int y = 0; y < height; ++y) reach(0, y), reach(width - 1, y);
  while (!todo.empty()) {
    const QPoint p = todo.front();
    todo.pop_front();
    // Only the four direct neighbours: a key pixel that touches the outside just at a corner still
    // counts as a hole.
    reach(p.x() + 1, p.y()), reach(p.x() - 1, p.y()), reach(p.x(), p.y() + 1),
        reach(p.x(), p.y() - 1);
  }
  int holes = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      holes += IsKey(x, y) && !outside[index(x, y)];
    }
  }
  EXPECT_EQ(holes, 0);
}

TEST_F(Background, ControlPlacesAreSolid) {
  const QRect places[] = {
      {215, 10, 411, 40}, {12, 48, 204, 55},   {12, 105, 204, 55},  {12, 162, 204, 55},
      {12, 218, 204, 55}, {641, 287, 151, 46}, {37, 287, 151, 46},  {10, 349, 811, 24},
      {15, 385, 401, 20}, {435, 385, 380, 20}, {360, 392, 106, 21}, {800, 20, 7, 13},
  };
  for (const QRect& place : places) {
    int keyed = 0;
    // QRect's bottom() and right() are the last row and column inside, hence <=. The place {10,
    // 349, 811, 24} covers columns 10 to 820 and rows 349 to 372.
    for (int y = place.top(); y <= place.bottom(); ++y) {
      for (int x = place.left(); x <= place.right(); ++x) keyed += IsKey(x, y);
    }
    EXPECT_EQ(keyed, 0) << "control at " << place.x() << "," << place.y();
  }
}

}  // namespace
}  // namespace tarn
