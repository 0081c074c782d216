#pragma once

// Puts a control's finished picture on its window's surface at once, the way a
// windowless control paints on its parent: straight into the window's backing
// store, without a paint cycle. The backing store reaches the display at the
// next turn of the event loop, once for everything written meanwhile.

#include <QPoint>
#include <QRegion>

#include "platform/gui/Geometry.h"
#include "platform/gui/Pixels.h"

class QWidget;

namespace tarn::qt {

class TWindowSurfaceWriter {
 public:
  // Copies the part source of an opaque image to pos of widget, cut to what
  // of the widget its ancestors show. False when that cannot be done
  // faithfully (a sibling lies over the widget, the surface is no plain
  // 32-bit image at scale 1): then the caller repaints through Qt.
  bool Write(QWidget& widget, TPoint pos, const TPixels& image, const TRect& source);

 private:
  void Flush(QWidget& widget);

  QRegion pending_;
  bool flushPosted_ = false;
};

}  // namespace tarn::qt
