#pragma once

// A control without a window of its own that draws itself in Paint on its
// canvas. Paint runs when the system asks for it, and a control may also call
// it directly: what it draws then reaches the window at once.

#include <QImage>
#include <QPoint>
#include <QRect>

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
  void Draw(int x, int y, const QImage& image) { Draw(x, y, image, image.rect()); }
  void Draw(int x, int y, const TBitmap& bitmap);
  // Draws the part source of image with its top-left corner at (x, y).
  void Draw(int x, int y, const QImage& image, const QRect& source);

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
  // True while Paint runs for a paint the system asked for.
  bool InSystemPaint() const { return canvas_.painter_ != nullptr; }

  void paintEvent(QPaintEvent* event) override;

 private:
  friend class TControlCanvas;
  // Outside a system paint: the image goes onto the window now.
  void DrawNow(QPoint pos, const QImage& image, const QRect& source);

  TControlCanvas canvas_{*this};
  TWindowSurfaceWriter surface_;
  // What a repaint started by DrawNow shows.
  const QImage* pendingImage_ = nullptr;
  QRect pendingSource_;
  QPoint pendingPos_;
};

}  // namespace tarn
