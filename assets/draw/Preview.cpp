/*
 * Composes a mock-up of the window from pictures looked up by name, placing them by the same
 * layout constants that describe the real controls. The background's key colour is first turned
 * transparent so that the window's shape shows against a plain ground. Controls and captions go on
 * top, and a strip below holds the hover pictures and icons.
 */
#include "draw/Preview.h"

#include <QPainter>

#include "draw/Canvas.h"
#include "draw/Layout.h"

namespace tarn::art {

namespace {

struct Caption {
  QRect Box;
  QString Text;
  QStringList Families;
  int Pixels;
  bool Bold;
  Qt::Alignment Align;
  QColor Start, End;
};

// Caption text as the window draws it: a vertical gradient, no shadow.
void PaintCaption(QPainter& painter, const Caption& caption) {
  QFont font;
  font.setFamilies(caption.Families);
  font.setPixelSize(caption.Pixels);
  font.setBold(caption.Bold);
  const QFontMetricsF metrics(font);
  const double width = metrics.horizontalAdvance(caption.Text);
  double x = caption.Box.left();
  // Left alignment is the default. QRect's right() is left plus width minus 1, so kDetail,
  // starting at 435 and 380 wide, has its text end at 814.
  if (caption.Align & Qt::AlignHCenter) x = caption.Box.center().x() - width / 2;
  if (caption.Align & Qt::AlignRight) x = caption.Box.right() - width;
  QPainterPath path;
  // addText takes the baseline, so the font's descent is subtracted to keep tails such as that of
  // "g" inside the box.
  path.addText(x, caption.Box.bottom() - metrics.descent(), font, caption.Text);
  QLinearGradient g(0, caption.Box.top(), 0, caption.Box.bottom());
  g.setColorAt(0, caption.Start);
  g.setColorAt(1, caption.End);
  painter.fillPath(path, g);
}

void PaintCaptions(QPainter& painter) {
  const QStringList serif{"Linux Libertine O", "DejaVu Serif"};
  const QStringList sans{"Linux Biolinum O", "DejaVu Sans"};
  const QColor pale(225, 227, 226), slate(58, 64, 64), bronze(185, 124, 43);
  const Caption captions[] = {
      {layout::kTitle, "Chronicles of Tarn", serif, 27, true, Qt::AlignHCenter, bronze, bronze},
      {layout::kStatus, "Downloading Data\\Maps\\Valley.pak", serif, 15, false, Qt::AlignLeft, pale,
       slate},
      {layout::kDetail, "File 12 of 40  -  1.8 MB", serif, 15, false, Qt::AlignRight, pale, slate},
      {layout::kCredits, "Designed by Pellam", sans, 11, false, Qt::AlignRight, slate, slate},
      {layout::kClose, "X", sans, 11, true, Qt::AlignLeft, QColor(160, 160, 160),
       QColor(160, 160, 160)},
  };
  for (const Caption& caption : captions) PaintCaption(painter, caption);
}

}  // namespace

QImage DrawPreview(const QMap<QString, QImage>& pictures) {
  const int stripTop = layout::kBackgroundSize.height() + 10;
  QImage preview(layout::kBackgroundSize.width(), stripTop + 200, QImage::Format_RGB32);
  preview.fill(QColor(96, 112, 128));  // a desktop to see the shape against
  QPainter painter(&preview);
  Smooth(painter);

  QImage window = pictures["background"].convertToFormat(QImage::Format_ARGB32);
  // The corner pixel defines the key, so it must lie outside the frame's outline. It is saved
  // beforehand because the loop clears that very pixel first.
  const QRgb key = window.pixel(0, 0);
  for (int y = 0; y < window.height(); ++y) {
    for (int x = 0; x < window.width(); ++x) {
      // Rows from 421 on are cleared as well, whatever their colour, because the window never
      // shows them.
      if (y >= layout::kVisibleHeight || window.pixel(x, y) == key) window.setPixel(x, y, 0);
    }
  }
  painter.drawImage(0, 0, window);
  // Multiplying before dividing keeps the integer result exact to the pixel: 811 * 62 / 100 is
  // 502. The bar picture is cropped to that width, not squeezed, and the ground colour shows in
  // the rest.
  const int progress = layout::kBar.width() * 62 / 100;
  painter.fillRect(layout::kBar, QColor(41, 13, 7));
  painter.drawImage(layout::kBar.topLeft(), pictures["bar"], QRect(0, 0, progress, 24));
  painter.drawImage(layout::kPlay.topLeft(), pictures["play"]);
  painter.drawImage(layout::kCheckFiles.topLeft(), pictures["checkfiles"]);
  const char* links[] = {"website", "forum", "features", "facebook"};
  for (int i = 0; i < 4; ++i) painter.drawImage(layout::kLinks[i].topLeft(), pictures[links[i]]);
  PaintCaptions(painter);

  int x = 6;
  for (const char* name : {"play_hover", "checkfiles_hover", "website_hover", "website"}) {
    // Looking up a missing name in the const map yields a null image, which draws nothing and has
    // width 0.
    painter.drawImage(x, stripTop, pictures[name]);
    x += pictures[name].width() + 8;
  }
  x = 6;
  for (const int size : {16, 20, 24, 32, 40, 48, 64, 96, 128}) {
    const QImage& icon = pictures[QString("icon_%1").arg(size)];
    // Icons line up along their lower edges, 4 pixels above the bottom.
    painter.drawImage(x, preview.height() - size - 4, icon);
    x += size + 8;
  }
  return preview;
}

}  // namespace tarn::art
