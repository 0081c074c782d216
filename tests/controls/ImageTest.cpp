/*
 * Checks that a picture is loaded with its transparency, survives failed loads, and is painted
 * unscaled over its parent by an image control that can be clicked. The tests share one 4 by 2
 * pattern, built once as a QImage to be saved as a PNG and once as TPixels to be set directly.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QWidget>

#include "platform/gui/Form.h"
#include "platform/gui/Image.h"
#include "platform/gui/qt/Widgets.h"
#include "platform/os/Errors.h"
#include "tests/common/TempDir.h"

namespace tarn {
namespace {

const QRgb kParent = qRgb(20, 40, 60);
// qRgb gives alpha 255, so this value is the same in straight and premultiplied form and can be
// compared directly.
const QRgb kInk = qRgb(250, 0, 0);

// Left half transparent, right half opaque ink, as a PNG would hold it.
QImage HalfTransparent() {
  QImage image(4, 2, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, so the left half has to be cleared explicitly.
  image.fill(Qt::transparent);
  for (int y = 0; y < 2; ++y) {
    for (int x = 2; x < 4; ++x) image.setPixel(x, y, kInk);
  }
  return image;
}

// The same as our pixels.
TPixels HalfTransparentPixels() {
  TPixels pixels({4, 2}, TPixelFormat::kArgb32Premultiplied);
  for (int y = 0; y < 2; ++y) {
    for (int x = 2; x < 4; ++x) pixels.SetPixel(x, y, kInk);
  }
  return pixels;
}

TEST(Picture, LoadsAPngWithItsAlphaFromAFile) {
  test::TempDir dir;
  ASSERT_TRUE(HalfTransparent().save(QString::fromStdString((dir / "face.png").string())));
  TPicture picture;
  int changes = 0;
  picture.OnChange = [&] { ++changes; };
  picture.LoadFromFile(dir.SystemPath() + "face.png");
  EXPECT_EQ(changes, 1);
  ASSERT_EQ(picture.Image().Size(), (TSize{4, 2}));
  EXPECT_EQ(PixelAlpha(picture.Image().Pixel(0, 0)), 0);
  EXPECT_EQ(picture.Image().Pixel(3, 1), kInk);
}

TEST(Picture, LoadFailuresRaiseAndKeepThePicture) {
  test::TempDir dir;
  test::WriteFile(dir / "bad.png", "not a picture");
  TPicture picture;
  // Set before the failing loads, so that the last line can tell a kept picture from a cleared
  // one.
  picture.SetImage(HalfTransparentPixels());
  EXPECT_THROW(picture.LoadFromFile(dir.SystemPath() + "missing.png"), EFOpenError);
  EXPECT_THROW(picture.LoadFromFile(dir.SystemPath() + "bad.png"), EInvalidGraphic);
  EXPECT_THROW(picture.LoadFromResource(":/no/such/picture.png"), EResNotFound);
  EXPECT_THROW(picture.LoadFromResource("face.png"), EResNotFound);
  EXPECT_EQ(picture.Image().Pixel(3, 1), kInk);
}

// A form whose own surface is one colour.
class Backdrop : public TForm {
 protected:
  // Has to stay the same colour as kParent, which the test looks for wherever the backdrop shows
  // through.
  void Paint(TPaintTarget& target) override { target.FillRect(ClientRect(), RGB(20, 40, 60)); }
};

TEST(Image, ShowsItsPictureOverTheParentAndClicks) {
  Backdrop form;
  form.SetClientSize(40, 20);
  auto* image = form.Make<TImage>();
  image->SetBounds(10, 5, 20, 10);
  image->Picture().SetImage(HalfTransparentPixels());
  int clicks = 0;
  image->OnClick = [&](TControl* sender) { clicks += sender == image; };
  form.Show();
  QWidget& window = qt::QtWidget(form);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  // The picture covers x 10 to 13 and y 5 to 6 of the window. So x = 11 is its transparent column
  // 1, x = 13 its ink column 3, and x = 15 lies inside the control but past the picture.
  const QImage shown = window.grab().toImage();
  EXPECT_EQ(shown.pixel(11, 6), kParent);  // transparent part
  EXPECT_EQ(shown.pixel(13, 6), kInk);
  EXPECT_EQ(shown.pixel(15, 6), kParent);  // beyond the picture, unscaled

  QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(12, 6));
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace tarn
