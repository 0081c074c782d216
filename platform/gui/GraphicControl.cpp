#include "platform/gui/GraphicControl.h"

#include <QPaintEvent>
#include <QPainter>

#include "platform/gui/Picture.h"

namespace tarn {

void TControlCanvas::Draw(int x, int y, const QImage& image, const QRect& source) {
  const QRect part = source & image.rect();
  if (part.isEmpty()) return;
  const QPoint to = QPoint(x, y) + part.topLeft() - source.topLeft();
  if (painter_ != nullptr) {
    painter_->drawImage(to, image, part);
  } else {
    owner_.DrawNow(to, image, part);
  }
}

void TControlCanvas::Draw(int x, int y, const TBitmap& bitmap) { Draw(x, y, bitmap.Image()); }

TGraphicControl::TGraphicControl(QWidget* parent) : TControl(parent) {}

void TGraphicControl::DrawNow(QPoint pos, const QImage& image, const QRect& source) {
  if (!isVisible() || !updatesEnabled()) return;
  const QRect area = QRect(pos, source.size()) & rect();
  if (area.isEmpty() || surface_.Write(*this, pos, image, source)) return;
  // Qt's own paint cycle keeps whatever lies above the control on top.
  pendingImage_ = &image;
  pendingSource_ = source;
  pendingPos_ = pos;
  repaint(area);
  pendingImage_ = nullptr;
}

void TGraphicControl::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  if (pendingImage_ != nullptr &&
      QRect(pendingPos_, pendingSource_.size()).contains(event->rect())) {
    painter.drawImage(pendingPos_, *pendingImage_, pendingSource_);
    return;
  }
  canvas_.painter_ = &painter;
  struct Unbind {
    TControlCanvas& canvas;
    ~Unbind() { canvas.painter_ = nullptr; }
  } unbind{canvas_};
  Paint();
}

}  // namespace tarn
