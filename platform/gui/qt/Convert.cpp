/*
 * Translates rectangles, strings, images and fonts between the program's types and Qt's. Images
 * are wrapped, not copied: a view points into the TPixels buffer, so it is valid only while that
 * buffer exists and is not reallocated.
 */
#include "platform/gui/qt/Convert.h"

#include <QGuiApplication>
#include <QStringList>

namespace tarn::qt {
namespace {

QImage::Format ToQFormat(TPixelFormat format) {
  return format == TPixelFormat::kRgb32 ? QImage::Format_RGB32
                                        : QImage::Format_ARGB32_Premultiplied;
}

// Given to QImage explicitly because rows have no padding; a row of 10 pixels takes 40 bytes.
qsizetype BytesPerLine(const TPixels& pixels) {
  return static_cast<qsizetype>(pixels.Width()) * static_cast<qsizetype>(sizeof(TPixel));
}

QStringList StandIns(TFontFallback fallback) {
  switch (fallback) {
    case TFontFallback::kSerif:
      return {"Linux Libertine O", "Linux Libertine", "DejaVu Serif", "Liberation Serif", "serif"};
    case TFontFallback::kSans:
      return {"Linux Biolinum O", "Linux Biolinum", "DejaVu Sans", "Liberation Sans", "sans-serif"};
    case TFontFallback::kNone:
      break;
  }
  return {};
}

}  // namespace

QRect ToQRect(const TRect& rect) {
  if (rect.Empty()) return {};
  return {rect.Left, rect.Top, rect.Width(), rect.Height()};
}

TRect FromQRect(const QRect& rect) {
  if (rect.isEmpty()) return {};
  // QRect's right() is left + width - 1, so the exclusive edges are computed from the size: left 2
  // and width 5 give Right 7, not 6.
  return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QImage ImageView(const TPixels& pixels) {
  if (pixels.Empty()) return {};
  // The const pointer selects QImage's read-only constructor; painting on such a view would make
  // Qt detach to a copy, leaving the pixels untouched.
  return {reinterpret_cast<const uchar*>(pixels.Row(0)), pixels.Width(), pixels.Height(),
          BytesPerLine(pixels), ToQFormat(pixels.Format())};
}

QImage WritableImageView(TPixels& pixels) {
  if (pixels.Empty()) return {};
  // The non-const pointer lets Qt paint straight into the buffer.
  return {reinterpret_cast<uchar*>(pixels.Row(0)), pixels.Width(), pixels.Height(),
          BytesPerLine(pixels), ToQFormat(pixels.Format())};
}

// A face with stand-ins prefers antialiased faces among them, as captions want.
QFont ToQFont(const TFont& font) {
  QFont qfont = QGuiApplication::font();
  const QStringList standIns = StandIns(font.Fallback());
  if (!font.Name().empty() || !standIns.isEmpty()) {
    QStringList families;
    if (!font.Name().empty()) families.append(QString::fromStdString(font.Name()));
    qfont.setFamilies(families + standIns);
  }
  // Qt accepts only pixel sizes above zero; otherwise the application font's size stays.
  if (font.Height() > 0) qfont.setPixelSize(font.Height());
  qfont.setBold(font.Bold());
  if (!standIns.isEmpty()) qfont.setStyleStrategy(QFont::PreferAntialias);
  return qfont;
}

}  // namespace tarn::qt
