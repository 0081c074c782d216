#pragma once

#include <QWidget>

#include "platform/gui/ControlPeer.h"
#include "platform/gui/qt/WindowSurface.h"

namespace tarn::qt {

// A control as a windowless child widget of its form's widget.
class TQtControl final : public QWidget, public TControlPeer {
 public:
  TQtControl(TControlSink& sink, QWidget* parent, TControlBackground background);

  void SetBounds(const TRect& bounds) override;
  void SetVisible(bool visible) override;
  bool Showing() const override { return isVisible(); }
  void SetCursor(TCursor cursor) override;
  void Invalidate() override { update(); }
  void DrawNow(TPoint pos, const TPixels& image, const TRect& source) override;

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  TControlSink& sink_;
  TWindowSurfaceWriter surface_;
  // What a repaint started by DrawNow shows.
  const TPixels* pendingImage_ = nullptr;
  TRect pendingSource_;
  TPoint pendingPos_;
};

// Qt's cursor shape for ours; nothing for the parent's.
std::optional<Qt::CursorShape> ToCursorShape(TCursor cursor);

}  // namespace tarn::qt
