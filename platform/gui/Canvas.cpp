#include "platform/gui/Canvas.h"

#include <QPainter>
#include <algorithm>
#include <cstring>

#include "platform/gui/GlyphCache.h"

namespace tarn {
namespace {

bool IsOpaque32(const QImage& image) { return image.format() == QImage::Format_RGB32; }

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

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

TCanvas::TCanvas(QImage& target) : image_(target) {
  font_.OnChange = [this] { glyphs_.reset(); };
}

TCanvas::~TCanvas() = default;

void TCanvas::FillRect(const TRect& rect, TColor color) {
  const int left = std::max(rect.Left, 0);
  const int top = std::max(rect.Top, 0);
  const int right = std::min(rect.Right, image_.width());
  const int bottom = std::min(rect.Bottom, image_.height());
  if (left >= right || top >= bottom) return;
  if (!Is32Bit(image_)) {
    QPainter(&image_).fillRect(left, top, right - left, bottom - top, QColor(ToQRgb(color)));
    return;
  }
  const QRgb pixel = ToQRgb(color);
  const auto stride = image_.bytesPerLine();
  uchar* row = image_.bits() + top * stride;
  for (int y = top; y < bottom; ++y, row += stride) {
    std::fill_n(reinterpret_cast<QRgb*>(row) + left, right - left, pixel);
  }
}

void TCanvas::Draw(int x, int y, const QImage& source) {
  if (source.isNull() || image_.isNull()) return;
  if (!IsOpaque32(source) || !Is32Bit(image_)) {
    QPainter(&image_).drawImage(x, y, source);
    return;
  }
  const int left = std::max(x, 0);
  const int top = std::max(y, 0);
  const int right = std::min(x + source.width(), image_.width());
  const int bottom = std::min(y + source.height(), image_.height());
  if (left >= right || top >= bottom) return;
  const auto bytes = static_cast<std::size_t>(right - left) * sizeof(QRgb);
  const auto stride = image_.bytesPerLine();
  uchar* to = image_.bits() + top * stride + left * sizeof(QRgb);
  for (int row = top; row < bottom; ++row, to += stride) {
    std::memcpy(to, source.constScanLine(row - y) + (left - x) * sizeof(QRgb), bytes);
  }
}

QSize TCanvas::TextExtent(std::string_view text) {
  const QString s = ToQString(text);
  return {Glyphs().Width(s), Glyphs().Height()};
}

void TCanvas::TextOut(int x, int y, std::string_view text) {
  if (image_.isNull()) return;
  Glyphs().Draw(image_, x, y, ToQString(text), ToQRgb(font_.Color()));
}

TGlyphCache& TCanvas::Glyphs() {
  if (!glyphs_) glyphs_ = std::make_unique<TGlyphCache>(font_.ToQFont());
  return *glyphs_;
}

}  // namespace tarn
