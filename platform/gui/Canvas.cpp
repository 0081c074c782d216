#include "platform/gui/Canvas.h"

#include <QPainter>
#include <algorithm>
#include <cstring>

#include "platform/gui/GlyphCache.h"

namespace tarn {
namespace {

bool Is32Bit(const QImage& image) {
  switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
      return true;
    default:
      return false;
  }
}

}  // namespace

TCanvas::TCanvas(QImage& target) : image_(target) {
  font_.OnChange = [this] { glyphs_.reset(); };
}

TCanvas::~TCanvas() = default;

void TCanvas::FillRect(const TRect& rect, TColor color) {
  const QRect area = ToQRect(rect) & Clip();
  if (area.isEmpty()) return;
  if (!Is32Bit(image_)) {
    QPainter(&image_).fillRect(area, QColor(ToQRgb(color)));
    return;
  }
  const QRgb pixel = ToQRgb(color);
  const auto stride = image_.bytesPerLine();
  uchar* row = image_.bits() + area.top() * stride;
  for (int y = area.top(); y <= area.bottom(); ++y, row += stride) {
    std::fill_n(reinterpret_cast<QRgb*>(row) + area.left(), area.width(), pixel);
  }
}

void TCanvas::Draw(int x, int y, const QImage& source) {
  const QRect area = QRect(QPoint(x, y), source.size()) & Clip();
  if (source.isNull() || area.isEmpty()) return;
  if (source.format() != QImage::Format_RGB32 || !Is32Bit(image_)) {
    QPainter painter(&image_);
    painter.setClipRect(area);
    painter.drawImage(x, y, source);
    return;
  }
  const auto bytes = static_cast<std::size_t>(area.width()) * sizeof(QRgb);
  const auto stride = image_.bytesPerLine();
  const auto sourceStride = source.bytesPerLine();
  uchar* to = image_.bits() + area.top() * stride + area.left() * sizeof(QRgb);
  const uchar* from =
      source.constBits() + (area.top() - y) * sourceStride + (area.left() - x) * sizeof(QRgb);
  for (int row = area.top(); row <= area.bottom(); ++row, to += stride, from += sourceStride) {
    std::memcpy(to, from, bytes);
  }
}

QSize TCanvas::TextExtent(std::string_view text) {
  return {Glyphs().Width(text), Glyphs().Height()};
}

void TCanvas::TextOut(int x, int y, std::string_view text) {
  const QRect clip = Clip();
  if (clip.isEmpty()) return;
  Glyphs().Draw(image_, x, y, text, ToQRgb(font_.Color()), clip);
}

// Characters ahead of the first difference stand where they stood: a counter
// that moves on redraws only its last digits.
QRect TCanvas::TextChange(QPoint before, std::string_view text, QPoint after,
                          std::string_view then) {
  std::size_t same = 0;
  if (before == after) {
    same = std::mismatch(text.begin(), text.end(), then.begin(), then.end()).first - text.begin();
    while (same > 0 && same < text.size() && (text[same] & 0xC0) == 0x80)
      --same;  // whole characters
  }
  return Glyphs().Bounds(before.x(), before.y(), text, same) |
         Glyphs().Bounds(after.x(), after.y(), then, same);
}

TGlyphCache& TCanvas::Glyphs() {
  if (!glyphs_) glyphs_ = std::make_unique<TGlyphCache>(font_.ToQFont());
  return *glyphs_;
}

}  // namespace tarn
