#include "platform/gui/GraphicControl.h"

#include <QPaintEvent>
#include <QPainter>

#include "platform/gui/Picture.h"

namespace tarn {

void TControlCanvas::Draw(int x, int y, const QImage& image) {
  if (image.isNull()) return;
  if (painter_ != nullptr) {
    painter_->drawImage(x, y, image);
  } else {
    owner_.DrawNow(QPoint(x, y), image);
  }
}

void TControlCanvas::Draw(int x, int y, const TBitmap& bitmap) { Draw(x, y, bitmap.Image()); }

TGraphicControl::TGraphicControl(QWidget* parent) : TControl(parent) {}

void TGraphicControl::DrawNow(QPoint pos, const QImage& image) {
  if (!isVisible() || !updatesEnabled()) return;
  const QRect area = QRect(pos, image.size()) & rect();
  if (area.isEmpty() || surface_.Write(*this, pos, image)) return;
  // Qt's own paint cycle keeps whatever lies above the control on top.
  pendingImage_ = &image;
  pendingPos_ = pos;
  repaint(area);
  pendingImage_ = nullptr;
}

void TGraphicControl::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  if (pendingImage_ != nullptr &&
      QRect(pendingPos_, pendingImage_->size()).contains(event->rect())) {
    painter.drawImage(pendingPos_, *pendingImage_);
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
