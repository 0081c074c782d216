#include "platform/gui/Label.h"

#include <QPainter>

namespace tarn {

TLabel::TLabel(QWidget* parent) : TControl(parent) { setAttribute(Qt::WA_NoSystemBackground); }

void TLabel::SetCaption(std::string text) {
  caption_ = std::move(text);
  update();
}

void TLabel::SetCaptionFont(const QFont& font) {
  setFont(font);
  update();
}

void TLabel::SetTextColor(TColor color) {
  color_ = color;
  update();
}

void TLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(font());
  painter.setPen(QColor(ToQRgb(color_)));
  painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                   QString::fromStdString(caption_));
}

}  // namespace tarn
