#include "platform/gui/GlyphCache.h"

#include <QFontMetrics>
#include <QPainter>
#include <iterator>

namespace tarn {
namespace {

constexpr char32_t kFirstCached = 0x20;
constexpr char32_t kPastCached = 0x300;  // Latin blocks; combining marks start here
constexpr std::size_t kLongestCached = 64;

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// x * alpha / 255 for the red and blue (or the green) channels of a pixel at
// once, each rounded; no channel can carry into the next.
inline QRgb Scale(QRgb x, QRgb alpha, QRgb mask) {
  QRgb t = (x & mask) * alpha;
  return ((t + ((t >> 8) & mask) + (0x800080 & mask)) >> 8) & mask;
}

// A premultiplied source over an opaque pixel. Each sum stays within its
// channel: the source's share and the pixel's share, each rounded, never
// exceed 255 together.
void Compose(QImage& target, int x, int y, const QImage& source, const QRect& clip) {
  const QRect area = QRect(QPoint(x, y), source.size()) & clip;
  if (area.isEmpty()) return;
  const auto targetStride = target.bytesPerLine();
  const auto sourceStride = source.bytesPerLine();
  uchar* targetRow = target.bits() + area.top() * targetStride;
  const uchar* sourceRow = source.constBits() + (area.top() - y) * sourceStride;
  for (int row = area.top(); row <= area.bottom();
       ++row, targetRow += targetStride, sourceRow += sourceStride) {
    auto* pixel = reinterpret_cast<QRgb*>(targetRow);
    const auto* ink = reinterpret_cast<const QRgb*>(sourceRow) - x;
    for (int col = area.left(); col <= area.right(); ++col) {
      // Exact at both ends, so no branches: no ink keeps the pixel, full ink replaces it.
      const QRgb rest = 255 - qAlpha(ink[col]);
      pixel[col] = 0xFF000000 | ((ink[col] & 0xFFFFFF) + Scale(pixel[col], rest, 0xFF00FF) +
                                 Scale(pixel[col], rest, 0x00FF00));
    }
  }
}

// The smallest part of a coverage mask that holds all its ink.
QRect InkBounds(const QImage& mask) {
  QRect ink;
  for (int y = 0; y < mask.height(); ++y) {
    const uchar* row = mask.constScanLine(y);
    for (int x = 0; x < mask.width(); ++x) {
      if (row[x] != 0) ink |= QRect(x, y, 1, 1);
    }
  }
  return ink;
}

}  // namespace

TGlyphCache::TGlyphCache(const QFont& font)
    : font_(font),
      metrics_(font),
      ascent_(QFontMetrics(font).ascent()),
      height_(QFontMetrics(font).height()),
      glyphs_(kPastCached) {}

TGlyphCache::~TGlyphCache() = default;

template <class Visit>
bool TGlyphCache::ForEachGlyph(std::string_view text, Visit&& visit) {
  char16_t chars[kLongestCached];
  std::size_t starts[kLongestCached];
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (count == kLongestCached) return false;
    starts[count] = i;
    const auto lead = static_cast<unsigned char>(text[i]);
    char32_t c = lead;
    if (lead >= 0x80) {  // two-byte sequences cover the whole cached range
      if (lead < 0xC2 || lead > 0xDF || i + 1 == text.size()) return false;
      const auto next = static_cast<unsigned char>(text[++i]);
      if ((next & 0xC0) != 0x80) return false;
      c = (char32_t(lead & 0x1F) << 6) | (next & 0x3F);
    }
    if (c < kFirstCached || c >= kPastCached) return false;
    chars[count++] = static_cast<char16_t>(c);
  }
  qreal pen = 0;
  for (std::size_t i = 0; i < count; ++i) {
    Glyph& glyph = GlyphFor(chars[i]);
    visit(glyph, qRound(pen), starts[i]);
    pen += glyph.advance;
  }
  return true;
}

int TGlyphCache::Width(std::string_view text) {
  qreal width = 0;
  if (ForEachGlyph(text, [&](Glyph& glyph, int, std::size_t) { width += glyph.advance; })) {
    return qRound(width);
  }
  return QFontMetrics(font_).horizontalAdvance(ToQString(text));
}

void TGlyphCache::Draw(QImage& target, int x, int y, std::string_view text, QRgb color,
                       const QRect& clip) {
  const bool cached = target.format() == QImage::Format_RGB32 &&
                      ForEachGlyph(text, [&](Glyph& glyph, int pen, std::size_t) {
                        if (glyph.mask.isNull()) return;
                        const QPoint at = QPoint(x + pen, y + ascent_) + glyph.offset;
                        if (!clip.intersects(QRect(at, glyph.mask.size()))) return;
                        Compose(target, at.x(), at.y(), Tinted(glyph, color), clip);
                      });
  if (!cached) DrawLaidOut(target, x, y, text, color, clip);
}

QRect TGlyphCache::Bounds(int x, int y, std::string_view text, std::size_t from) {
  QRect bounds;
  const bool cached = ForEachGlyph(text, [&](Glyph& glyph, int pen, std::size_t start) {
    if (glyph.mask.isNull() || start < from) return;
    bounds |= QRect(QPoint(x + pen, y + ascent_) + glyph.offset, glyph.mask.size());
  });
  if (cached) return bounds;
  // Laid-out text may reach past its cell by more than the glyph bounds
  // tell; a generous margin keeps such ink inside.
  const QRect ink = QFontMetrics(font_).boundingRect(ToQString(text)).translated(x, y + ascent_);
  return ink.adjusted(-height_, -height_, height_, height_);
}

const QImage& TGlyphCache::Tinted(Glyph& glyph, QRgb color) {
  if (!glyph.tinted.isNull() && glyph.tint == color) return glyph.tinted;
  glyph.tint = color;
  glyph.tinted = QImage(glyph.mask.size(), QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < glyph.mask.height(); ++y) {
    const uchar* coverage = glyph.mask.constScanLine(y);
    auto* ink = reinterpret_cast<QRgb*>(glyph.tinted.scanLine(y));
    for (int x = 0; x < glyph.mask.width(); ++x) {
      const QRgb alpha = coverage[x];
      ink[x] = alpha << 24 | Scale(color, alpha, 0xFF00FF) | Scale(color, alpha, 0x00FF00);
    }
  }
  return glyph.tinted;
}

TGlyphCache::Glyph& TGlyphCache::GlyphFor(char16_t c) {
  auto& slot = glyphs_[c];
  if (slot) return *slot;
  slot = std::make_unique<Glyph>();
  const QString text(QChar{c});
  slot->advance = metrics_.horizontalAdvance(QChar{c});
  // A margin keeps antialiased edges that reach past the ink's bounds.
  const QRect box = metrics_.boundingRect(text).toAlignedRect().adjusted(-2, -2, 2, 2);
  if (box.isEmpty()) return *slot;
  QImage coverage(box.size(), QImage::Format_ARGB32_Premultiplied);
  coverage.fill(Qt::transparent);
  {
    QPainter painter(&coverage);
    painter.setFont(font_);
    painter.setPen(Qt::white);
    painter.drawText(QPointF(-box.left(), -box.top()), text);
  }
  const QImage mask = coverage.convertToFormat(QImage::Format_Alpha8);
  const QRect ink = InkBounds(mask);
  if (ink.isEmpty()) return *slot;
  slot->mask = mask.copy(ink);
  slot->offset = box.topLeft() + ink.topLeft();
  return *slot;
}

void TGlyphCache::DrawLaidOut(QImage& target, int x, int y, std::string_view text, QRgb color,
                              const QRect& clip) const {
  QPainter painter(&target);
  painter.setClipRect(clip);
  painter.setFont(font_);
  painter.setPen(QColor(color));
  painter.drawText(QPoint(x, y + ascent_), ToQString(text));
}

}  // namespace tarn
