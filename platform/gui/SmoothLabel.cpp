#include "platform/gui/SmoothLabel.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace tarn {

TSmoothLabel::TSmoothLabel(QWidget* parent) : TControl(parent) {
  setAttribute(Qt::WA_NoSystemBackground);
}

void TSmoothLabel::SetCaption(std::string text) {
  caption_ = std::move(text);
  update();
}

void TSmoothLabel::SetCaptionFont(const QFont& font) {
  setFont(font);
  update();
}

void TSmoothLabel::SetColors(TColor start, TColor end) {
  start_ = start;
  end_ = end;
  update();
}

void TSmoothLabel::SetPlacement(Placement placement) {
  placement_ = placement;
  update();
}

void TSmoothLabel::paintEvent(QPaintEvent*) {
  if (caption_.empty()) return;
  const QString text = QString::fromStdString(caption_);
  const QFontMetrics metrics(font());
  const int textWidth = metrics.horizontalAdvance(text);
  const int baseline = height() - metrics.descent();
  int x = 0;
  if (placement_ == Placement::BottomCenter) x = (width() - textWidth) / 2;
  if (placement_ == Placement::BottomRight) x = width() - textWidth;

  QPainterPath path;
  path.addText(x, baseline, font(), text);
  QLinearGradient gradient(0, baseline - metrics.ascent(), 0, baseline + metrics.descent());
  gradient.setColorAt(0, QColor(ToQRgb(start_)));
  gradient.setColorAt(1, QColor(ToQRgb(end_)));
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(path, gradient);
}

QFont FontWithFallbacks(const char* family, int pixelHeight, bool bold, bool serif) {
  QFont font;
  const QStringList serifFaces{"Linux Libertine O", "Linux Libertine", "DejaVu Serif",
                               "Liberation Serif", "serif"};
  const QStringList sansFaces{"Linux Biolinum O", "Linux Biolinum", "DejaVu Sans",
                              "Liberation Sans", "sans-serif"};
  font.setFamilies(QStringList{family} + (serif ? serifFaces : sansFaces));
  font.setPixelSize(pixelHeight);
  font.setBold(bold);
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

}  // namespace tarn
