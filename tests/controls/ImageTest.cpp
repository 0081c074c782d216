#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "platform/gui/Image.h"
#include "platform/os/Errors.h"
#include "tests/common/TempDir.h"

namespace tarn {
namespace {

const QRgb kParent = qRgb(20, 40, 60);
const QRgb kInk = qRgb(250, 0, 0);

// Left half transparent, right half opaque ink.
QImage HalfTransparent() {
  QImage image(4, 2, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  for (int y = 0; y < 2; ++y) {
    for (int x = 2; x < 4; ++x) image.setPixel(x, y, kInk);
  }
  return image;
}

TEST(Picture, LoadsAPngWithItsAlphaFromAFile) {
  test::TempDir dir;
  ASSERT_TRUE(HalfTransparent().save(QString::fromStdString((dir / "face.png").string())));
  TPicture picture;
  int changes = 0;
  picture.OnChange = [&] { ++changes; };
  picture.LoadFromFile(dir.SystemPath() + "face.png");
  EXPECT_EQ(changes, 1);
  ASSERT_EQ(picture.Image().size(), QSize(4, 2));
  EXPECT_EQ(qAlpha(picture.Image().pixel(0, 0)), 0);
  EXPECT_EQ(picture.Image().pixel(3, 1), kInk);
}

TEST(Picture, LoadFailuresRaiseAndKeepThePicture) {
  test::TempDir dir;
  test::WriteFile(dir / "bad.png", "not a picture");
  TPicture picture;
  picture.SetImage(HalfTransparent());
  EXPECT_THROW(picture.LoadFromFile(dir.SystemPath() + "missing.png"), EFOpenError);
  EXPECT_THROW(picture.LoadFromFile(dir.SystemPath() + "bad.png"), EInvalidGraphic);
  EXPECT_THROW(picture.LoadFromResource(":/no/such/picture.png"), EResNotFound);
  EXPECT_THROW(picture.LoadFromResource("face.png"), EResNotFound);
  EXPECT_EQ(picture.Image().pixel(3, 1), kInk);
}

TEST(Image, ShowsItsPictureOverTheParentAndClicks) {
  QWidget form;
  form.resize(40, 20);
  form.setAutoFillBackground(true);
  QPalette palette = form.palette();
  palette.setColor(QPalette::Window, QColor(kParent));
  form.setPalette(palette);
  auto* image = new TImage(&form);
  image->SetBounds(10, 5, 20, 10);
  image->Picture().SetImage(HalfTransparent());
  int clicks = 0;
  image->OnClick = [&](TControl* sender) { clicks += sender == image; };
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

  const QImage shown = form.grab().toImage();
  EXPECT_EQ(shown.pixel(11, 6), kParent);  // transparent part
  EXPECT_EQ(shown.pixel(13, 6), kInk);
  EXPECT_EQ(shown.pixel(15, 6), kParent);  // beyond the picture, unscaled

  QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, QPoint(12, 6));
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace tarn
