/*
 * Checks a progress bar pixel by pixel, mostly by setting properties and reading the picture it
 * composes through Frame(). Expected pixels come from colours worked out by hand, from a second
 * bar made to paint everything, or from a bar showing a known text. Some tests change the
 * application palette without telling the bar, which tells a fresh paint from a reused picture.
 * The last ones put the bar in a shown window and compare the window's surface with Frame(). A
 * QApplication has to exist before the tests run.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QPalette>
#include <QTest>
#include <QWidget>
#include <climits>
#include <memory>
#include <optional>
#include <random>

#include "controls/ALProgressBar.h"
#include "platform/gui/Form.h"
#include "platform/gui/Image.h"
#include "platform/gui/qt/Convert.h"
#include "platform/gui/qt/Widgets.h"
#include "platform/os/Errors.h"

namespace tarn {
namespace {

constexpr TColor kBar = RGB(200, 10, 10);
constexpr TColor kBack = RGB(10, 10, 200);
constexpr TColor kFirst = RGB(0, 128, 0);
constexpr TColor kMiddle = RGB(255, 255, 0);
constexpr TColor kLast = RGB(255, 0, 0);

// A bar of the given size showing only its bar picture, full.
std::unique_ptr<TALProgressBar> PlainBar(int width, int height) {
  auto bar = std::make_unique<TALProgressBar>();
  bar->SetSize(width, height);
  bar->SetShowBorder(false);
  bar->SetShowPosText(false);
  // Full because Max starts at 100. A test that lowers Max afterwards still has this Position
  // until it sets another.
  bar->SetPosition(100);
  return bar;
}

TPixel Px(TColor color) { return ToPixel(color); }

// Channels must lie in 0 to 255, as the casts would wrap anything else; the computed tile colours
// below reach 200 at most.
TPixel Rgb(int red, int green, int blue) {
  return PixelRGB(static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                  static_cast<std::uint8_t>(blue));
}

// Replaces the application palette's button colours for one scope, so that
// what system colours resolve to changes behind the bar's back.
class ScopedButtonColor {
 public:
  explicit ScopedButtonColor(QRgb face) : saved_(QApplication::palette()) {
    QPalette palette = saved_;
    palette.setColor(QPalette::Button, face);
    QApplication::setPalette(palette);
  }
  ~ScopedButtonColor() { QApplication::setPalette(saved_); }

 private:
  QPalette saved_;
};

// The expected values follow from + (to - from) * (i - 1) / (n - 1) for each channel, so step 1 is
// the first colour and step n the last. From 0 to 10, step 2 of 5 is 10 * 1 / 4 = 2.5, rounded to
// 3. With a single step n - 1 is 0, and the first colour is expected.
TEST(GradientColor, RoundsHalvesAwayFromZeroWithA64BitProduct) {
  struct Case {
    TColor from, to;
    std::int32_t i, n;
    TColor expected;
  } cases[] = {
      {RGB(0, 0, 0), RGB(10, 0, 0), 2, 5, RGB(3, 0, 0)},    // 2.5 -> 3
      {RGB(10, 0, 0), RGB(0, 0, 0), 2, 5, RGB(7, 0, 0)},    // -2.5 -> -3
      {RGB(10, 0, 0), RGB(0, 0, 0), 2, 4, RGB(7, 0, 0)},    // -3.33 -> -3
      {RGB(0, 20, 0), RGB(0, 0, 20), 3, 7, RGB(0, 13, 7)},  // 6.67 -> 7 both ways
      {kFirst, kMiddle, 1, 1, kFirst},
      {kFirst, kMiddle, 1, 100, kFirst},
      {kFirst, kMiddle, 100, 100, kMiddle},
      {clBlack, clWhite, 2147483646, 2147483647, clWhite},  // product beyond 32 bits
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GradientColor(c.from, c.to, c.i, c.n), c.expected) << c.i << " of " << c.n;
  }
}

// Steps count from 1, so 0 and 6 are the nearest values outside a gradient of 5. ADD_FAILURE is
// reached only when nothing was thrown.
TEST(GradientColor, IndexOutsideTheStepsIsARangeError) {
  for (std::int32_t i : {0, 6}) {
    try {
      GradientColor(clBlack, clWhite, i, 5);
      ADD_FAILURE() << i;
    } catch (const ERangeError& error) {
      EXPECT_STREQ(error.what(), "ColorIndex can't be less than 1 or greater than 5");
    }
  }
}

// firstLine and lastLine are the colours at the lowest and highest coordinate, not at the start
// and end of the direction, so right-to-left and bottom-to-top cases list them swapped. A
// middleLine of 0 means that there is no middle to check.
struct GradientCase {
  TProgressDirection direction;
  TBarColorStyle style;
  int extent;
  TColor firstLine, lastLine;
  int middleLine;  // first line of the second part; it and the one before are BarColor2
};

class Gradient : public ::testing::TestWithParam<GradientCase> {};

TEST_P(Gradient, RunsExactlyBetweenTheColoursAlongTheBar) {
  const auto& c = GetParam();
  const bool horizontal = c.direction == pdLeftToRight || c.direction == pdRightToLeft;
  auto bar = horizontal ? PlainBar(c.extent, 3) : PlainBar(3, c.extent);
  bar->SetBarColor1(kFirst);
  bar->SetBarColor2(kMiddle);
  bar->SetBarColor3(kLast);
  bar->SetBarColorStyle(c.style);
  bar->SetDirection(c.direction);
  const TPixels& frame = bar->Frame();
  // One body serves both axes: the bar is extent pixels along its direction and 3 across, and line
  // k is read at the centre one of those 3.
  auto line = [&](int k) { return horizontal ? frame.Pixel(k, 1) : frame.Pixel(1, k); };
  EXPECT_EQ(line(0), Px(c.firstLine));
  EXPECT_EQ(line(c.extent - 1), Px(c.lastLine));
  if (c.middleLine > 0) {
    EXPECT_EQ(line(c.middleLine - 1), Px(kMiddle));
    EXPECT_EQ(line(c.middleLine), Px(kMiddle));
  }
  for (int k = 0; k < c.extent; ++k) {  // each line is one colour across the bar
    for (int across = 0; across < 3; ++across) {
      ASSERT_EQ(horizontal ? frame.Pixel(k, across) : frame.Pixel(across, k), line(k)) << k;
    }
  }
}

// Three colours split at extent / 2: 200 and 201 both at 100, 20 and 21 both at 10, so an odd bar
// has its extra line in the part with the higher coordinates. A bar of one line has room for
// BarColor1 only.
INSTANTIATE_TEST_SUITE_P(
    Bar, Gradient,
    ::testing::Values(GradientCase{pdLeftToRight, cs3Colors, 200, kFirst, kLast, 100},
                      GradientCase{pdLeftToRight, cs3Colors, 201, kFirst, kLast, 100},
                      GradientCase{pdRightToLeft, cs3Colors, 201, kLast, kFirst, 100},
                      GradientCase{pdTopToBottom, cs3Colors, 21, kFirst, kLast, 10},
                      GradientCase{pdBottomToTop, cs3Colors, 20, kLast, kFirst, 10},
                      GradientCase{pdLeftToRight, cs2Colors, 50, kFirst, kMiddle, 0},
                      GradientCase{pdRightToLeft, cs2Colors, 50, kMiddle, kFirst, 0},
                      GradientCase{pdLeftToRight, cs2Colors, 1, kFirst, kFirst, 0}));

// Sets no style or colours, so it also pins the defaults: three colours, running from green over
// yellow to red.
TEST(ALProgressBar, ThreeColourGradientInterpolatesLikeMulDiv) {
  auto bar = PlainBar(200, 2);
  // Column 1 is step 2 of 100 from green to yellow: red 255/99, green 128 + 127/99.
  EXPECT_EQ(bar->Frame().Pixel(1, 0), Rgb(3, 129, 0));
  // Column 101 is step 2 of 100 from yellow to red: green 255 - 255/99.
  EXPECT_EQ(bar->Frame().Pixel(101, 0), Rgb(255, 252, 0));
}

TEST(ALProgressBar, FilledLengthRoundsTiesToEven) {
  auto bar = PlainBar(10, 2);
  bar->SetBarColorStyle(cs1Color);
  bar->SetBarColor1(kBar);
  bar->SetBackgroundColor(kBack);
  bar->SetMax(4);
  // 1 of 4 on 10 pixels is 2.5 and fills 2, while 3 of 4 is 7.5 and fills 8; rounding halves up
  // would fill 3 for the first.
  for (auto [position, filled] : {std::pair{1, 2}, std::pair{3, 8}, std::pair{4, 10}}) {
    bar->SetPosition(position);
    for (int x = 0; x < 10; ++x) {
      EXPECT_EQ(bar->Frame().Pixel(x, 1), Px(x < filled ? kBar : kBack)) << position << " " << x;
    }
  }
}

// Right and Bottom are exclusive. The border takes one pixel on each side and leaves 10 x 10 from
// 1 to 10, of which 3 lines are filled: left to right fills columns 1 to 3, so the unfilled part
// starts at 4.
struct DirectionCase {
  TProgressDirection direction;
  TRect unfilled;  // inside the 12 x 12 bar with its border, at 3 of 10
};

class Direction : public ::testing::TestWithParam<DirectionCase> {};

TEST_P(Direction, PaintsTheFarSideInTheBackgroundInsideTheBorder) {
  const auto& c = GetParam();
  TALProgressBar bar;
  bar.SetSize(12, 12);
  bar.SetShowPosText(false);
  bar.SetBarColorStyle(cs1Color);
  bar.SetBarColor1(kBar);
  bar.SetBackgroundColor(kBack);
  bar.SetBorderColor1(kFirst);
  bar.SetBorderColor2(kLast);
  bar.SetMax(10);
  bar.SetDirection(c.direction);
  bar.SetPosition(3);
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 12; ++x) {
      TColor expected = kBar;
      // The top row and left column win the shared corners: (11, 0) and (0, 11) take BorderColor1,
      // and BorderColor2 gets what is left of the right and bottom edges.
      if (x == 0 || y == 0) {
        expected = kFirst;
      } else if (x == 11 || y == 11) {
        expected = kLast;
      } else if (x >= c.unfilled.Left && x < c.unfilled.Right && y >= c.unfilled.Top &&
                 y < c.unfilled.Bottom) {
        expected = kBack;
      }
      ASSERT_EQ(bar.Frame().Pixel(x, y), Px(expected)) << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Bar, Direction,
                         ::testing::Values(DirectionCase{pdLeftToRight, {4, 1, 11, 11}},
                                           DirectionCase{pdRightToLeft, {1, 1, 8, 11}},
                                           DirectionCase{pdBottomToTop, {1, 1, 11, 8}},
                                           DirectionCase{pdTopToBottom, {1, 4, 11, 11}}));

// Only the text is switched off, so everything else here is a default. The corners at (199, 0) and
// (0, 19) belong to the shadow edges, not to the highlight.
TEST(ALProgressBar, NewBarIsASunkenEmptyFrameInSystemColours) {
  TALProgressBar bar;
  bar.SetShowPosText(false);
  const TPixels& frame = bar.Frame();
  ASSERT_EQ(frame.Size(), (TSize{200, 20}));
  EXPECT_EQ(frame.Pixel(199, 0), Px(clBtnShadow));
  EXPECT_EQ(frame.Pixel(0, 19), Px(clBtnShadow));
  EXPECT_EQ(frame.Pixel(100, 19), Px(clBtnHighlight));
  EXPECT_EQ(frame.Pixel(199, 19), Px(clBtnHighlight));
  EXPECT_EQ(frame.Pixel(1, 1), Px(clBtnFace));
  EXPECT_EQ(frame.Pixel(198, 18), Px(clBtnFace));
}

TEST(ALProgressBar, BitmapTilesFromTheTopLeftCutAtTheEdges) {
  TPixels tile({3, 2}, TPixelFormat::kRgb32);
  // Each pixel of the tile has a colour of its own, so a shifted or mirrored tiling cannot pass.
  // The 8 x 5 bar holds two whole tiles and a part each way.
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) tile.SetPixel(x, y, Rgb(40 * x, 100 * y, 7));
  }
  TBitmap bitmap;
  bitmap.SetImage(tile);
  // The direction must not move the tiles: they start at the top left even when the bar fills from
  // another side.
  for (auto direction : {pdLeftToRight, pdRightToLeft, pdBottomToTop}) {
    auto bar = PlainBar(8, 5);
    bar->SetDirection(direction);
    bar->SetBarBitmap(bitmap);
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 8; ++x) {
        ASSERT_EQ(bar->Frame().Pixel(x, y), tile.Pixel(x % 3, y % 2)) << x << "," << y;
      }
    }
  }
}

TEST(ALProgressBar, PositionOutsideTheRangeOrUnchangedIsIgnored) {
  auto bar = PlainBar(10, 2);
  bar->SetMax(9);
  bar->SetPosition(5);
  bar->SetPosition(10);
  EXPECT_EQ(bar->Position(), 5);
  bar->SetPosition(-1);
  EXPECT_EQ(bar->Position(), 5);

  // Equal: no paint, so a changed system colour does not show yet.
  const TPixels before = bar->Frame();
  ScopedButtonColor changed(qRgb(1, 2, 3));
  bar->SetPosition(5);
  EXPECT_EQ(bar->Frame(), before);
  bar->SetPosition(4);
  // 4 of 9 fills 4 of the 10 pixels, so column 9 shows the background, by default the button face,
  // which this paint resolves anew.
  EXPECT_EQ(bar->Frame().Pixel(9, 0), Rgb(1, 2, 3));
}

// Min and Max neither move nor refuse the Position already held; only the painting limits it to
// the range, and only a new Position is checked against both bounds.
TEST(ALProgressBar, RangeChangesLeavePositionAlone) {
  auto bar = PlainBar(10, 2);
  bar->SetBarColorStyle(cs1Color);
  bar->SetBarColor1(kBar);
  bar->SetBackgroundColor(kBack);
  bar->SetPosition(50);
  bar->SetMax(20);  // below Position: the bar shows full
  EXPECT_EQ(bar->Position(), 50);
  EXPECT_EQ(bar->Frame().Pixel(9, 0), Px(kBar));
  bar->SetPosition(21);  // still out of range
  EXPECT_EQ(bar->Position(), 50);
  bar->SetMax(100);
  bar->SetMin(50);  // at Position: empty
  EXPECT_EQ(bar->Frame().Pixel(0, 0), Px(kBack));
  bar->SetMin(-50);
  bar->SetMax(-60);  // Max below Min takes no Position at all
  // -55 lies between the two bounds but is below Min (-50) and above Max (-60), so it is refused.
  bar->SetPosition(-55);
  EXPECT_EQ(bar->Position(), 50);
}

TEST(ALProgressBar, OnlyPositionPaintsFromTheCachedBarPicture) {
  auto bar = PlainBar(10, 2);
  bar->SetBarColorStyle(cs2Colors);
  bar->SetBarColor1(clBtnFace);
  bar->SetPosition(99);
  const TPixel before = bar->Frame().Pixel(0, 0);
  ScopedButtonColor changed(qRgb(1, 2, 3));
  bar->SetPosition(98);
  // Column 0 is BarColor1, here a system colour. The bar picture was built before the palette
  // changed and is used again, so the old colour still shows.
  EXPECT_EQ(bar->Frame().Pixel(0, 0), before);
  bar->SetMax(100);  // the same value, but any other setter rebuilds
  EXPECT_EQ(bar->Frame().Pixel(0, 0), Rgb(1, 2, 3));
}

// The frame is still 20 x 4 when the Position changes, so patching the changed part is not enough:
// a frame of the new size has to be composed.
TEST(ALProgressBar, PositionAfterAResizeComposesTheWholeFrame) {
  auto bar = PlainBar(20, 4);
  bar->SetBarColor1(kFirst);
  bar->SetSize(40, 4);  // hidden: no paint
  bar->SetPosition(99);
  ASSERT_EQ(bar->Frame().Size(), (TSize{40, 4}));
  EXPECT_EQ(bar->Frame().Pixel(0, 3), Px(kFirst));  // from the bar picture of the old size
}

// A Position paint redoes only part of the frame; whatever came before, the
// frame must end up as a paint of the whole would leave it.
TEST(ALProgressBar, PositionPaintsLeaveTheFrameAsAWholePaintWould) {
  TBitmap tiles;
  TPixels tile({7, 5}, TPixelFormat::kRgb32);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 7; ++x) tile.SetPixel(x, y, Rgb(30 * x, 50 * y, 120));
  }
  tiles.SetImage(tile);
  // The fixed seed repeats the same steps on each run with the same standard library, so a failing
  // step can be reached again.
  std::mt19937 random(8);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
  for (TSize size : {TSize{200, 20}, TSize{37, 15}, TSize{16, 60}}) {
    TALProgressBar bar, whole;  // whole paints everything after every change
    auto both = [&](auto&& change) {
      change(bar);
      change(whole);
    };
    both([&](TALProgressBar& b) {
      b.SetSize(size.Width, size.Height);
      b.SetShowBorder(true);  // builds the bar picture a Position paint starts from
    });
    for (int step = 0; step < 400; ++step) {
      // Twelve of the twenty draws set a Position, so partial paints often follow one another
      // between other changes. Values from -10 to 120 include Positions that are refused.
      const int what = pick(0, 19);
      const int value = pick(-10, 120);
      if (what < 12) {
        both([&](TALProgressBar& b) { b.SetPosition(value); });
      } else if (what == 12) {
        // The mask gives 0 to 3 for negative values too: -10 & 3 is 2.
        both([&](TALProgressBar& b) { b.SetDirection(TProgressDirection(value & 3)); });
      } else if (what == 13) {
        both([&](TALProgressBar& b) { b.SetShowBorder(value & 1); });
      } else if (what == 14) {
        both([&](TALProgressBar& b) { b.SetPercentage(value & 1); });
      } else if (what == 15) {
        // The remainder is taken first. It is 0 to 2 for values from 0 up, but -10 % 3 is -1,
        // which the mask turns into 3.
        both([&](TALProgressBar& b) { b.SetBarColorStyle(TBarColorStyle(value % 3 & 3)); });
      } else if (what == 16) {
        both([&](TALProgressBar& b) { b.SetMax(value); });
      } else if (what == 17) {
        // Min runs only from -2 to 30, so that it stays below many of the Max values drawn and the
        // range is often a usable one.
        both([&](TALProgressBar& b) { b.SetMin(value / 4); });
      } else if (what == 18) {
        both([&](TALProgressBar& b) { b.SetPosTextPrefix(value & 1 ? "File " : ""); });
      } else {
        both([&](TALProgressBar& b) {
          if (value & 1) b.SetBarBitmap(tiles);
          b.SetShowPosText(value % 5 != 0);
        });
      }
      // Setting a property other than Position rebuilds everything even when the value is the
      // same, which makes this bar the reference for a whole paint.
      whole.SetShowBorder(whole.ShowBorder());
      // Compared after each step and stopped at the first difference, so the step named is the one
      // that broke the frame.
      ASSERT_EQ(bar.Frame(), whole.Frame()) << "step " << step << " at " << size.Width;
    }
  }
}

// Two bars in one colour throughout differ only in their texts.
std::unique_ptr<TALProgressBar> TextBar() {
  auto bar = std::make_unique<TALProgressBar>();
  bar->SetSize(80, 20);
  bar->SetShowBorder(false);
  bar->SetBarColorStyle(cs1Color);
  bar->SetBarColor1(clWhite);
  bar->SetBackgroundColor(clWhite);
  bar->Font().SetColor(clBlack);
  return bar;
}

// Makes the reference picture: the number is shown as a plain Position, with Percentage left off.
// It must lie in the bar's starting range, or SetPosition would ignore it.
TPixels FrameShowing(std::int32_t position, const std::string& prefix, const std::string& suffix) {
  auto bar = TextBar();
  bar->SetPosTextPrefix(prefix);
  bar->SetPosTextSuffix(suffix);
  bar->SetPosition(position);
  return bar->Frame();
}

TEST(ALProgressBar, PercentageIsOfMaxRoundedToEven) {
  // 1 of 8 is 12.5 and shows 12, 3 of 8 is 37.5 and shows 38. Min plays no part: with Min 2 the
  // result is still 38, not the 17 that 1 of 6 would give. A Max of 0 shows 0 instead of dividing
  // by it.
  struct Case {
    std::int32_t min, max, position, shown;
  } cases[] = {{0, 8, 1, 12},  {0, 8, 3, 38},  {2, 8, 3, 38},
               {0, 200, 1, 0}, {0, 200, 3, 2}, {-5, 0, -2, 0}};
  for (const auto& c : cases) {
    auto bar = TextBar();
    bar->SetPosTextPrefix("<");
    bar->SetPosTextSuffix("%>");
    bar->SetMin(c.min);
    bar->SetMax(c.max);
    bar->SetPercentage(true);
    // Has to follow the range setters: -2 is accepted only once Min is -5.
    bar->SetPosition(c.position);
    EXPECT_EQ(bar->Frame(), FrameShowing(c.shown, "<", "%>")) << c.position << " of " << c.max;
  }
}

// Starts inside out, so the first inked pixel sets all four sides, and right stays -1 when a frame
// is blank. The bounds are inclusive.
struct Ink {
  int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
};

Ink InkOf(const TPixels& frame) {
  Ink ink;
  for (int y = 0; y < frame.Height(); ++y) {
    for (int x = 0; x < frame.Width(); ++x) {
      // Anything but pure white counts, so the blended pixels at the edges of the glyphs belong to
      // the ink.
      if (frame.Pixel(x, y) == Rgb(255, 255, 255)) continue;
      ink = {std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x),
             std::max(ink.bottom, y)};
    }
  }
  return ink;
}

TEST(ALProgressBar, TextIsCentredAndFollowsFontChanges) {
  auto bar = TextBar();
  bar->SetPosition(88);
  const Ink small = InkOf(bar->Frame());
  // Without ink, right would be -1 and the centres below would mean nothing, so the test stops
  // here.
  ASSERT_GE(small.right, 0);
  // The bar is 80 x 20, so its centre is at 40 and 10. The tolerances allow for digits that do not
  // fill their cells evenly.
  EXPECT_NEAR((small.left + small.right) / 2.0, 40, 2);
  EXPECT_NEAR((small.top + small.bottom) / 2.0, 10, 3);

  bar->Font().SetHeight(18);  // repaints at once, in the new font
  const Ink large = InkOf(bar->Frame());
  EXPECT_GT(large.bottom - large.top, small.bottom - small.top + 3);
  EXPECT_NEAR((large.left + large.right) / 2.0, 40, 2);

  // Only the font object is touched, no setter of the bar, so the new colour shows only if the bar
  // follows its font's changes.
  bar->Font().SetColor(clRed);
  bool red = false;
  for (int y = large.top; y <= large.bottom; ++y) {
    for (int x = large.left; x <= large.right; ++x) {
      const TPixel pixel = bar->Frame().Pixel(x, y);
      // White has full red as well, so green and blue must be low. One such pixel is enough, as
      // thin strokes may be mostly blended with the background.
      red |= PixelRed(pixel) == 255 && PixelGreen(pixel) < 64 && PixelBlue(pixel) < 64;
    }
  }
  EXPECT_TRUE(red);
}

// With the border on, one pixel goes on each side, so the width left inside is 0 or negative for
// each of these sizes: 1 x 3 leaves -1.
TEST(ALProgressBar, TinyBarsPaintWithoutFault) {
  for (auto size : {TSize{0, 0}, TSize{1, 1}, TSize{2, 1}, TSize{1, 3}}) {
    TALProgressBar bar;
    bar.SetSize(size.Width, size.Height);
    bar.SetPercentage(true);
    bar.SetPosition(50);
    EXPECT_EQ(bar.Frame().Size(), size.Empty() ? TSize() : size);
  }
}

// The bar in a shown window: its picture is on the window's surface as soon
// as the setter returns, without a turn of the event loop.
class OnWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    form_.SetClientSize(300, 100);
    bar_ = form_.Make<TALProgressBar>();
    bar_->SetBounds(50, 40, 200, 20);
    form_.Show();
    // The backing store read by Surface() needs an exposed window. A fatal failure in SetUp keeps
    // GoogleTest from running the test body.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&qt::QtWidget(form_)));
  }
  // Copies a part of what the window has painted, in the window's coordinates, into the same pixel
  // type as Frame(), so that the two compare directly.
  TPixels Surface(const TRect& rect) {
    const QPaintDevice* device = qt::QtWidget(form_).backingStore()->paintDevice();
    // The cast below holds only when the window paints into a QImage, as raster widgets do.
    EXPECT_EQ(device->devType(), QInternal::Image);
    // Converting to RGB32 makes each pixel opaque, so a different alpha in the surface cannot
    // cause a mismatch.
    const QImage shown = static_cast<const QImage*>(device)
                             ->copy(qt::ToQRect(rect))
                             .convertToFormat(QImage::Format_RGB32);
    TPixels pixels({shown.width(), shown.height()}, TPixelFormat::kRgb32);
    for (int y = 0; y < shown.height(); ++y) {
      for (int x = 0; x < shown.width(); ++x) pixels.SetPixel(x, y, shown.pixel(x, y));
    }
    return pixels;
  }

  TForm form_;
  TALProgressBar* bar_ = nullptr;
};

TEST_F(OnWindow, EveryPaintReachesTheWindowSurfaceAtOnce) {
  // One step up, a jump up, a jump down, then full and empty: paints that fill and paints that
  // clear both have to arrive. No events are processed in between.
  for (int position : {37, 38, 90, 12, 100, 0}) {
    bar_->SetPosition(position);
    ASSERT_EQ(Surface(bar_->BoundsRect()), bar_->Frame()) << position;
  }
  // A colour setter rebuilds the bar picture instead of painting from the cached one, and this
  // route has to reach the surface at once too.
  bar_->SetBarColor1(kBar);
  EXPECT_EQ(Surface(bar_->BoundsRect()), bar_->Frame());
}

TEST_F(OnWindow, WhatLiesAboveTheBarStaysOnTop) {
  auto* cover = form_.Make<TImage>();  // made later, so it lies above
  TPixels green({20, 20}, TPixelFormat::kRgb32);
  green.Fill(Rgb(9, 99, 9));
  cover->Picture().SetImage(green);
  cover->SetBounds(60, 40, 20, 20);
  // Lets the cover paint first. After that SetPosition paints with no further turn of the loop, so
  // nothing could repaint the cover later if the bar drew over it.
  QCoreApplication::processEvents();
  bar_->SetPosition(60);
  const TPixels surface = Surface(bar_->BoundsRect());
  // The cover starts 10 pixels right of the bar and is 20 wide, so it hides the bar's columns 10
  // to 29: column 15 must stay green, while column 100 shows the bar.
  EXPECT_EQ(surface.Pixel(15, 5), Rgb(9, 99, 9));
  EXPECT_EQ(surface.Pixel(100, 5), bar_->Frame().Pixel(100, 5));
}

}  // namespace
}  // namespace tarn
