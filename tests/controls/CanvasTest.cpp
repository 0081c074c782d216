/*
 * Draws small pictures onto in-memory pixels and compares the outcome pixel by pixel. A canvas
 * paints into the pixels it was built on, so a test draws through the canvas and reads the target
 * itself. For loading, Qt's own conversion of the same PNG is the expected answer.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>

#include "platform/gui/Canvas.h"
#include "platform/gui/Picture.h"
#include "tests/common/TempDir.h"

namespace tarn {
namespace {

TPixel Argb(int alpha, int red, int green, int blue) {
  return static_cast<TPixel>(alpha) << 24 | static_cast<TPixel>(red) << 16 |
         static_cast<TPixel>(green) << 8 | static_cast<TPixel>(blue);
}

// Blending is ours, the same on every platform: each channel of the target
// keeps its share (255 - alpha) / 255, rounded, under the source's.
TEST(Canvas, PremultipliedPicturesBlendOverWhatIsThereOpaqueOnesReplaceIt) {
  // In the first case alpha is 128, so the target keeps 127/255: red 200 becomes 100, and the
  // source's 64 makes 164. The source's channels are added as they stand because they are already
  // multiplied by its alpha.
  struct Case {
    TPixelFormat target;
    TPixel under, over, result;
  } cases[] = {
      {TPixelFormat::kRgb32, Argb(255, 200, 100, 0), Argb(128, 64, 0, 128),
       Argb(255, 164, 50, 128)},
      {TPixelFormat::kRgb32, Argb(255, 1, 2, 3), Argb(0, 0, 0, 0), Argb(255, 1, 2, 3)},
      {TPixelFormat::kRgb32, Argb(255, 1, 2, 3), Argb(255, 9, 8, 7), Argb(255, 9, 8, 7)},
      {TPixelFormat::kArgb32Premultiplied, Argb(100, 100, 50, 0), Argb(128, 64, 0, 128),
       Argb(178, 114, 25, 128)},
      {TPixelFormat::kArgb32Premultiplied, Argb(0, 0, 0, 0), Argb(10, 5, 0, 10),
       Argb(10, 5, 0, 10)},
  };
  for (const Case& c : cases) {
    TPixels target({3, 1}, c.target);
    target.Fill(c.under);
    TPixels over({1, 1}, TPixelFormat::kArgb32Premultiplied);
    over.Fill(c.over);
    TCanvas canvas(target);
    // Drawn in the middle of three pixels, so that the neighbours show whether anything spills
    // over.
    canvas.Draw(1, 0, over);
    EXPECT_EQ(target.Pixel(1, 0), c.result) << std::hex << c.over << " over " << c.under;
    EXPECT_EQ(target.Pixel(0, 0), c.under);
    EXPECT_EQ(target.Pixel(2, 0), c.under);
  }

  // Left unfilled: the last check relies on fresh kRgb32 pixels reading as opaque black.
  TPixels target({2, 2}, TPixelFormat::kRgb32);
  TPixels opaque({2, 2}, TPixelFormat::kRgb32);
  opaque.Fill(Argb(255, 7, 7, 7));
  TCanvas canvas(target);
  canvas.SetClip({1, 1, 2, 2});
  canvas.Draw(0, 0, opaque);
  EXPECT_EQ(target.Pixel(1, 1), Argb(255, 7, 7, 7));
  EXPECT_EQ(target.Pixel(0, 0), Argb(255, 0, 0, 0)) << "outside the clip";
}

// A picture with every degree of transparency loads as Qt itself would
// premultiply it: the pixels drawn on Linux are what they were.
TEST(Canvas, LoadedPicturesArePremultipliedAsQtDoes) {
  QImage straight(256, 3, QImage::Format_ARGB32);
  // Each row meets every alpha from 0 to 255, the last one in falling order. There red wraps: x =
  // 100 gives 300 % 256 = 44 with alpha 155.
  for (int x = 0; x < 256; ++x) {
    straight.setPixel(x, 0, qRgba(255, 128, 1, x));
    straight.setPixel(x, 1, qRgba(x, 255 - x, 77, x));
    straight.setPixel(x, 2, qRgba(3 * x % 256, 200, x, 255 - x));
  }
  test::TempDir dir;
  ASSERT_TRUE(straight.save(QString::fromStdString((dir / "fade.png").string())));
  const TPixels loaded = LoadImageFile(dir.SystemPath() + "fade.png");
  ASSERT_EQ(loaded.Format(), TPixelFormat::kArgb32Premultiplied);
  // Read back from the file instead of converted from straight, so that both sides decode the same
  // bytes.
  const QImage expected = QImage(QString::fromStdString((dir / "fade.png").string()))
                              .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 256; ++x) {
      const auto* row = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
      ASSERT_EQ(loaded.Pixel(x, y), row[x]) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace tarn
