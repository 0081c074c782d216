#pragma once

// A control without a window of its own that draws itself in Paint on its
// canvas. Paint runs when the system asks for it, and a control may also call
// it directly: what it draws then reaches the window at once.

#include <QImage>
#include <QPoint>

#include "platform/gui/Control.h"
#include "platform/gui/WindowSurface.h"

class QPainter;

namespace tarn {

class TBitmap;
class TGraphicControl;

class TControlCanvas {
 public:
  explicit TControlCanvas(TGraphicControl& owner) : owner_(owner) {}

  // Draws image with its top-left corner at (x, y) of the control.
  void Draw(int x, int y, const QImage& image);
  void Draw(int x, int y, const TBitmap& bitmap);

 private:
  friend class TGraphicControl;
  TGraphicControl& owner_;
  QPainter* painter_ = nullptr;  // set while a system paint is under way
};

class TGraphicControl : public TControl {
 public:
  explicit TGraphicControl(QWidget* parent = nullptr);

  TControlCanvas& Canvas() { return canvas_; }

 protected:
  virtual void Paint() {}

  void paintEvent(QPaintEvent* event) override;

 private:
  friend class TControlCanvas;
  // Outside a system paint: the image goes onto the window now.
  void DrawNow(QPoint pos, const QImage& image);

  TControlCanvas canvas_{*this};
  TWindowSurfaceWriter surface_;
  const QImage* pendingImage_ = nullptr;  // what a repaint started by DrawNow shows
  QPoint pendingPos_;
};

}  // namespace tarn
