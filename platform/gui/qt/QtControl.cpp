/*
 * Backs a control with a child widget: mouse and paint events go to the control's sink, while
 * placement, visibility and cursor requests come the other way. DrawNow shows a finished picture
 * at once, writing straight to the window's surface and falling back to a synchronous repaint when
 * that is refused. That repaint ends in paintEvent, which draws the pending picture if it fills
 * the area and otherwise asks the sink to paint.
 */
#include "platform/gui/qt/QtControl.h"

#include <QPaintEvent>
#include <QPainter>

#include "platform/gui/qt/Convert.h"
#include "platform/gui/qt/Pointer.h"
#include "platform/gui/qt/QtPaintTarget.h"

namespace tarn::qt {

std::optional<Qt::CursorShape> ToCursorShape(TCursor cursor) {
  switch (cursor) {
    case TCursor::crArrow:
      return Qt::ArrowCursor;
    case TCursor::crHandPoint:
      return Qt::PointingHandCursor;
    case TCursor::crDefault:
      break;
  }
  return std::nullopt;
}

// A child added to a form already shown must be shown itself; the others
// show with their form.
TQtControl::TQtControl(TControlSink& sink, QWidget* parent, TControlBackground background)
    : QWidget(parent), sink_(sink) {
  // Without tracking, Qt sends moves only while a button is held, and hovering would go unnoticed.
  setMouseTracking(true);
  setAttribute(background == TControlBackground::kOpaque ? Qt::WA_OpaquePaintEvent
                                                         : Qt::WA_NoSystemBackground);
  if (parent != nullptr && parent->isVisible()) show();
}

void TQtControl::SetBounds(const TRect& bounds) {
  setGeometry(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
}

void TQtControl::SetVisible(bool visible) {
  // Showing a widget that has no parent would open it as a window of its own; a form's destructor
  // leaves its controls in that state.
  if (parentWidget() != nullptr) setVisible(visible);
}

void TQtControl::SetCursor(TCursor cursor) {
  if (const auto shape = ToCursorShape(cursor)) {
    setCursor(*shape);
  } else {
    unsetCursor();
  }
}

void TQtControl::DrawNow(TPoint pos, const TPixels& image, const TRect& source) {
  if (!isVisible() || !updatesEnabled()) return;
  // A picture 100 wide drawn at x 90 on a control 120 wide leaves an area 30 wide.
  const TRect area = TRect::At(pos, source.Size()) & FromQRect(rect());
  if (area.Empty() || surface_.Write(*this, pos, image, source)) return;
  // Qt's own paint cycle keeps whatever lies above the control on top.
  pendingImage_ = &image;
  pendingSource_ = source;
  pendingPos_ = pos;
  // repaint runs paintEvent before it returns, so the borrowed image pointer is needed only during
  // this call and is cleared right after it.
  repaint(ToQRect(area));
  pendingImage_ = nullptr;
}

void TQtControl::enterEvent(QEnterEvent*) {
  TPointerInput input;
  input.Action = TPointerAction::kEnter;
  sink_.PointerInput(input);
}

void TQtControl::leaveEvent(QEvent*) {
  TPointerInput input;
  input.Action = TPointerAction::kLeave;
  sink_.PointerInput(input);
}

void TQtControl::mousePressEvent(QMouseEvent* event) {
  sink_.PointerInput(FromMouseEvent(*event, TPointerAction::kPress));
}

void TQtControl::mouseReleaseEvent(QMouseEvent* event) {
  sink_.PointerInput(FromMouseEvent(*event, TPointerAction::kRelease));
}

void TQtControl::mouseDoubleClickEvent(QMouseEvent* event) {
  sink_.PointerInput(FromMouseEvent(*event, TPointerAction::kDoubleClick));
}

void TQtControl::mouseMoveEvent(QMouseEvent* event) {
  sink_.PointerInput(FromMouseEvent(*event, TPointerAction::kMove));
}

void TQtControl::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // The event may cover more than the picture does. Then the sink paints everything, so that no
  // part is left undrawn.
  if (pendingImage_ != nullptr &&
      QRect(ToQPoint(pendingPos_), ToQRect(pendingSource_).size()).contains(event->rect())) {
    painter.drawImage(ToQPoint(pendingPos_), ImageView(*pendingImage_), ToQRect(pendingSource_));
    return;
  }
  TQtPaintTarget target(painter);
  sink_.PaintRequested(target);
}

}  // namespace tarn::qt
