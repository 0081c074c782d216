#include "platform/gui/GlyphCache.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace tarn {
namespace {

constexpr char16_t kFirstCached = 0x20;
constexpr char16_t kPastCached = 0x300;  // Latin blocks; combining marks start here

inline uchar BlendChannel(int foreground, int background, int alpha) {
  return static_cast<uchar>((foreground * alpha + background * (255 - alpha) + 127) / 255);
}

void BlendMask(QImage& target, int x, int y, const QImage& mask, QRgb color) {
  const int left = std::max(x, 0);
  const int top = std::max(y, 0);
  const int right = std::min(x + mask.width(), target.width());
  const int bottom = std::min(y + mask.height(), target.height());
  const int r = qRed(color), g = qGreen(color), b = qBlue(color);
  for (int row = top; row < bottom; ++row) {
    const uchar* coverage = mask.constScanLine(row - y) + (left - x);
    auto* pixel = reinterpret_cast<QRgb*>(target.scanLine(row)) + left;
    for (int col = left; col < right; ++col, ++coverage, ++pixel) {
      const int a = *coverage;
      if (a == 0) continue;
      *pixel = qRgb(BlendChannel(r, qRed(*pixel), a), BlendChannel(g, qGreen(*pixel), a),
                    BlendChannel(b, qBlue(*pixel), a));
    }
  }
}

}  // namespace

TGlyphCache::TGlyphCache(const QFont& font)
    : font_(font),
      metrics_(font),
      ascent_(QFontMetrics(font).ascent()),
      height_(QFontMetrics(font).height()),
      glyphs_(kPastCached) {}

TGlyphCache::~TGlyphCache() = default;

bool TGlyphCache::Cacheable(const QString& text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) {
    return c.unicode() >= kFirstCached && c.unicode() < kPastCached;
  });
}

int TGlyphCache::Width(const QString& text) {
  if (!Cacheable(text)) return QFontMetrics(font_).horizontalAdvance(text);
  qreal width = 0;
  for (QChar c : text) width += GlyphFor(c).advance;
  return qRound(width);
}

void TGlyphCache::Draw(QImage& target, int x, int y, const QString& text, QRgb color) {
  if (target.format() != QImage::Format_RGB32 || !Cacheable(text)) {
    DrawLaidOut(target, x, y, text, color);
    return;
  }
  qreal pen = 0;
  for (QChar c : text) {
    const Glyph& glyph = GlyphFor(c);
    if (!glyph.mask.isNull()) {
      BlendMask(target, x + qRound(pen) + glyph.offset.x(), y + ascent_ + glyph.offset.y(),
                glyph.mask, color);
    }
    pen += glyph.advance;
  }
}

const TGlyphCache::Glyph& TGlyphCache::GlyphFor(QChar c) {
  auto& slot = glyphs_[c.unicode()];
  if (slot) return *slot;
  slot = std::make_unique<Glyph>();
  const QString text(c);
  slot->advance = metrics_.horizontalAdvance(c);
  // A margin keeps antialiased edges that reach past the ink's bounds.
  const QRect box = metrics_.boundingRect(text).toAlignedRect().adjusted(-2, -2, 2, 2);
  if (box.width() <= 4 || box.height() <= 4) return *slot;
  QImage coverage(box.size(), QImage::Format_ARGB32_Premultiplied);
  coverage.fill(Qt::transparent);
  {
    QPainter painter(&coverage);
    painter.setFont(font_);
    painter.setPen(Qt::white);
    painter.drawText(QPointF(-box.left(), -box.top()), text);
  }
  slot->mask = coverage.convertToFormat(QImage::Format_Alpha8);
  slot->offset = box.topLeft();
  return *slot;
}

void TGlyphCache::DrawLaidOut(QImage& target, int x, int y, const QString& text, QRgb color) const {
  QPainter painter(&target);
  painter.setFont(font_);
  painter.setPen(QColor(color));
  painter.drawText(QPoint(x, y + ascent_), text);
}

}  // namespace tarn
