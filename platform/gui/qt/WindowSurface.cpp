/*
 * Copies a control's finished pixels straight into its window's backing store and lets the event
 * loop flush them to the display. Write works out which part of the picture shows, refuses if a
 * sibling covers it or the surface has an unsuitable layout, copies the rows and adds the area to
 * a pending region. The first write of a batch posts a Flush, which takes the whole region; later
 * writes only enlarge it.
 */
#include "platform/gui/qt/WindowSurface.h"

#include <QBackingStore>
#include <QImage>
#include <QMetaObject>
#include <QRect>
#include <QWidget>
#include <QWindow>
#include <cstring>

#include "platform/gui/qt/Convert.h"

namespace tarn::qt {
namespace {

// CopyRows moves raw 32-bit pixels with one surface pixel per widget unit, so another layout or
// scale would put them in the wrong place.
bool IsPlain32Bit(const QImage& image) {
  switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
      return image.devicePixelRatio() == 1.0;
    default:
      return false;
  }
}

QRect RectInWindow(const QWidget& widget, const QWidget& window) {
  return QRect(widget.mapTo(&window, QPoint(0, 0)), widget.size());
}

// True when a visible sibling stacked above widget (or above one of its
// ancestors) covers part of area, given in window coordinates.
bool CoveredBySibling(const QWidget& widget, const QWidget& window, const QRect& area) {
  for (const QWidget* w = &widget; w != &window; w = w->parentWidget()) {
    bool above = false;  // children are kept in stacking order, bottom first
    for (const QObject* child : w->parentWidget()->children()) {
      // With children A, B and C and w at B, A lies beneath and is passed over; only C is tested.
      const auto* sibling = qobject_cast<const QWidget*>(child);
      if (sibling == w) {
        above = true;
      } else if (above && sibling != nullptr && !sibling->isWindow() && sibling->isVisible() &&
                 RectInWindow(*sibling, window).intersects(area)) {
        return true;
      }
    }
  }
  return false;
}

// What of the rectangle (widget coordinates) the widget's ancestors show, in
// window coordinates.
QRect VisiblePart(const QWidget& widget, const QWidget& window, const QRect& rect) {
  QRect area = rect.translated(widget.mapTo(&window, QPoint(0, 0)));
  for (const QWidget* w = widget.parentWidget(); w != nullptr && w != &window;
       w = w->parentWidget()) {
    // A control 50 wide at x 90 inside a panel 100 wide keeps 10 columns.
    area &= RectInWindow(*w, window);
  }
  return area & window.rect();
}

// Checks no bounds: area has to lie inside the surface and, shifted by imageOrigin, inside the
// image.
void CopyRows(QImage& surface, const QRect& area, const TPixels& image, QPoint imageOrigin) {
  const auto bytes = static_cast<std::size_t>(area.width()) * sizeof(QRgb);
  const auto toStride = surface.bytesPerLine();
  uchar* to = surface.bits() + area.top() * toStride + area.left() * sizeof(QRgb);
  for (int y = area.top(); y <= area.bottom(); ++y, to += toStride) {
    // With area.left() at 30 and the image's origin at 20, each row is copied from column 10 on.
    std::memcpy(to, image.Row(y - imageOrigin.y()) + (area.left() - imageOrigin.x()), bytes);
  }
}

}  // namespace

bool TWindowSurfaceWriter::Write(QWidget& widget, TPoint pos, const TPixels& image,
                                 const TRect& source) {
  if (image.Format() != TPixelFormat::kRgb32) return false;
  QWidget& window = *widget.window();
  const QWindow* handle = window.windowHandle();
  if (handle == nullptr || !handle->isExposed()) return true;  // nothing shows; expose repaints
  const QRect area =
      VisiblePart(widget, window, ToQRect(TRect::At(pos, source.Size())) & widget.rect());
  // Nothing of the picture shows, so the job counts as done and the caller need not repaint.
  if (area.isEmpty()) return true;
  if (CoveredBySibling(widget, window, area)) return false;
  QBackingStore* store = window.backingStore();
  if (store == nullptr) return false;

  // The paint device may be used only between beginPaint and endPaint, so its fitness is judged
  // inside the pair, and endPaint runs even if nothing was copied.
  store->beginPaint(QRegion(area));
  QPaintDevice* device = store->paintDevice();
  auto* surface = device != nullptr && device->devType() == QInternal::Image
                      ? static_cast<QImage*>(device)
                      : nullptr;
  const bool fits = surface != nullptr && IsPlain32Bit(*surface) && surface->rect().contains(area);
  // Where the image's origin lies on the surface.
  const QPoint origin = ToQPoint(pos - source.TopLeft()) + widget.mapTo(&window, QPoint(0, 0));
  if (fits) CopyRows(*surface, area, image, origin);
  store->endPaint();
  if (!fits) return false;

  pending_ += area;
  // The exchange reads and sets the flag in one step, so a flush is posted only if none is
  // waiting. The widget as context drops the call if it is destroyed first.
  if (!std::exchange(flushPosted_, true)) {
    QMetaObject::invokeMethod(
        &widget, [this, &widget] { Flush(widget); }, Qt::QueuedConnection);
  }
  return true;
}

void TWindowSurfaceWriter::Flush(QWidget& widget) {
  // Flag and region are reset before flushing, so the next write posts a new flush even if this
  // one finds the window unexposed.
  flushPosted_ = false;
  const QRegion region = std::exchange(pending_, QRegion());
  QWidget& window = *widget.window();
  QBackingStore* store = window.backingStore();
  QWindow* handle = window.windowHandle();
  // The window may have been hidden since the write, so its state is looked up again.
  if (store != nullptr && handle != nullptr && handle->isExposed()) {
    store->flush(region, handle);
  }
}

}  // namespace tarn::qt
